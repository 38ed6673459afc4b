// The register commands: their exchanges in order, their messages and their refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/bridge/bridge_fixture.h"

namespace kopru::testing {
namespace {

constexpr char kPassword[] = "gizli-4321";
const Fields kLogin = {{"CashierId", "01"}, {"CashierPwd", kPassword}};

class Commands : public BridgeTest {
 protected:
  // Runs the action on a connected register whose status query answers `status`.
  bj::object Do(const std::string& action, pos::Members status = Status(),
                const std::string& extra = "") {
    ExpectPing(std::move(status));
    // The scripted status query goes first, before the exchanges the test queued.
    std::rotate(script.exchanges.begin(), script.exchanges.end() - 1, script.exchanges.end());
    return kopru->Run(Req(R"({"com":"COM1","action":")" + action + "\"" + extra + "}"));
  }
  void SetUp() override { Connected(R"({"com":"COM1"})"); }
  void TearDown() override {
    BridgeTest::TearDown();
    for (const auto& line : log) EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;
  }
};

const std::string kCashier = R"(,"cashier":"01","cashier_pwd":"gizli-4321")";

TEST_F(Commands, TestAndStatusReportTheConnection) {
  for (const char* action : {"test", "status"}) {
    const bj::object reply = Do(action, Status("3", "4"));
    EXPECT_EQ("paid", Text(reply, "status"));
    EXPECT_EQ("Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 3, fiş: fiş durumu 4.",
              Text(reply, "message"));
  }
}

TEST_F(Commands, PairClosesAWorkingConnectionAndPairsAgain) {
  ExpectPairing();
  ExpectPing();
  const bj::object reply = kopru->Run(Req(R"({"com":"COM1","action":"pair"})"));
  EXPECT_EQ(
      "Yeniden eşleşildi. Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 2, fiş: "
      "fiş durumu 1.",
      Text(reply, "message"));
  EXPECT_EQ((std::vector<std::string>{"close", "create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open rs232 1 COM1"}),
            script.Setup());
  EXPECT_TRUE(kopru->connected);
}

TEST_F(Commands, AdminSwitchesModeAndRefreshesTheStatusKeys) {
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  ExpectPing(Status("3", "1"));
  const bj::object reply = Do("admin", Status("2", "1"));
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("Cihaz yönetici (admin) konumuna alındı.", Text(reply, "message"));
  EXPECT_EQ("mod 3", Text(reply, "ecr_mode"));
}

TEST_F(Commands, DoneKeepsTheFirstStatusWhenTheSecondQueryFails) {
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.Expect({pos::Tags::msgREQ_Ping, {}, -4, Status("9", "9")});
  const bj::object reply = Do("admin", Status("2", "1"));
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("mod 2", Text(reply, "ecr_mode"));
}

TEST_F(Commands, AdminRefused) {
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, Internal("0016")});
  EXPECT_EQ(bj::object({{"status", "error"},
                        {"message", "Yönetici konumuna geçilemedi: açıklama 16 (açıklama 16)"}}),
            Do("admin"));
}

TEST_F(Commands, CashierInSaleModeLogsInAndSwitchesToSaleMode) {
  script.Expect({pos::Tags::msgREQ_CashierLogin, kLogin});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
  ExpectPing();
  const bj::object reply = Do("cashier", Status(), kCashier);
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("Kasiyer girişi yapıldı; cihaz satış konumunda.", Text(reply, "message"));
}

TEST_F(Commands, CashierRefusedOutsideAdminModeIsRetriedFromAdminMode) {
  script.Expect({pos::Tags::msgREQ_CashierLogin, kLogin, 0, Internal("0009")});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.Expect({pos::Tags::msgREQ_CashierLogin, kLogin});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
  ExpectPing();
  EXPECT_EQ("paid", Text(Do("cashier", Status("0"), kCashier), "status"));
}

TEST_F(Commands, CashierFailures) {
  const struct {
    const char* what;
    std::vector<Exchange> exchanges;
    const char* message;
  } cases[] = {
      {"admin switch refused",
       {{pos::Tags::msgREQ_CashierLogin, kLogin, 5},
        {pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 6}},
       "Yönetici konumuna geçilemedi: açıklama 6"},
      {"login refused in admin mode",
       {{pos::Tags::msgREQ_CashierLogin, kLogin, 5},
        {pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}},
        {pos::Tags::msgREQ_CashierLogin, kLogin, 0, Internal("0021")}},
       "Kasiyer girişi yapılamadı: açıklama 21 (açıklama 21)"},
      {"sale mode refused",
       {{pos::Tags::msgREQ_CashierLogin, kLogin},
        {pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}, -4}},
       "Cihaz satış konumuna alınamadı: açıklama -4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : c.exchanges) script.Expect(e);
    EXPECT_EQ(bj::object({{"status", "error"}, {"message", c.message}}),
              Do("cashier", Status(), kCashier));
  }
}

TEST_F(Commands, CashierWithoutNumberOrPasswordSendsNothing) {
  for (const char* extra :
       {"", R"(,"cashier":"01")", R"(,"cashier_pwd":"x")", R"(,"cashier":"","cashier_pwd":"x")"}) {
    EXPECT_EQ(bj::object(
                  {{"status", "error"},
                   {"message", "Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı)."}}),
              Do("cashier", Status(), extra))
        << extra;
  }
}

TEST_F(Commands, SingleRead) {
  for (const char* open : {"3", "4"}) {
    EXPECT_EQ(
        bj::object({{"status", "error"},
                    {"message", "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin."}}),
        Do("singleread", Status("2", open)));
  }

  script.Expect({pos::Tags::msgREQ_DoTran, {{"ProcessType", "A7"}, {"CollectionId", "0"}}});
  ExpectPing();
  const bj::object sent = Do("singleread", Status("2", "1"));
  EXPECT_EQ("paid", Text(sent, "status"));
  EXPECT_EQ("Çift okuma iptal komutu yazarkasaya gönderildi. Bir kartlı satışla deneyin.",
            Text(sent, "message"));

  script.Expect(
      {pos::Tags::msgREQ_DoTran, {{"ProcessType", "A7"}, {"CollectionId", "0"}}, 0, Internal("3")});
  EXPECT_EQ("Çift okuma kapatılamadı: açıklama 3 (açıklama 3)",
            Text(Do("singleread", Status("2", "1")), "message"));
}

TEST_F(Commands, CancelWithoutOpenReceiptSendsNothingElse) {
  ExpectPing();
  const bj::object reply = Do("cancel", Status("2", "0"));
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("Cihazda açık fiş yok.", Text(reply, "message"));
  EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping", "send msgREQ_Ping"}), script.calls);
}

TEST_F(Commands, CancelOfAnOpenReceipt) {
  const Fields cancel = {{"ProcessType", "A7"}, {"CollectionId", "0"}};
  const Fields zeroCash = {{"PaymentType", "1"}, {"Amount", "000000000000"}};
  const struct {
    const char* what;
    std::vector<Exchange> exchanges;
    const char* status;
    const char* message;
  } cases[] = {
      {"cancelled",
       {{pos::Tags::msgREQ_DoTran, cancel, 0, Internal("0")}},
       "paid",
       "Açık fiş iptal edildi."},
      {"closed with a zero payment",
       {{pos::Tags::msgREQ_DoTran, cancel, 0, Internal("0005")},
        {pos::Tags::msgREQ_DoPayment, zeroCash, 7},
        {pos::Tags::msgREQ_ReceiptEnd}},
       "paid",
       "Açık fiş iptal edildi."},
      {"cancel link failure, then closed",
       {{pos::Tags::msgREQ_DoTran, cancel, -4},
        {pos::Tags::msgREQ_DoPayment, zeroCash},
        {pos::Tags::msgREQ_ReceiptEnd}},
       "paid",
       "Açık fiş iptal edildi."},
      {"not closed",
       {{pos::Tags::msgREQ_DoTran, cancel, 5},
        {pos::Tags::msgREQ_DoPayment, zeroCash},
        {pos::Tags::msgREQ_ReceiptEnd, {}, 0, Internal("0015")}},
       "error",
       "Açık fiş kapatılamadı: açıklama 15 (açıklama 15)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : c.exchanges) script.Expect(e);
    if (std::string(c.status) == "paid") ExpectPing();
    const bj::object reply = Do("cancel", Status("2", "3"));
    EXPECT_EQ(c.status, Text(reply, "status"));
    EXPECT_EQ(c.message, Text(reply, "message"));
  }
}

TEST_F(Commands, ReportsAreRefusedWithAnOpenReceipt) {
  for (const char* action : {"xreport", "zreport"}) {
    EXPECT_EQ(
        bj::object({{"status", "error"},
                    {"message", "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin."}}),
        Do(action, Status("2", "3")));
  }
}

TEST_F(Commands, ReportsPrintInAdminMode) {
  script.Expect({pos::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}});
  ExpectPing();
  const bj::object x = Do("xreport", Status("3"));
  EXPECT_EQ("paid", Text(x, "status"));
  EXPECT_EQ("X raporu yazarkasadan basıldı.", Text(x, "message"));

  script.Expect({pos::Tags::msgREQ_PrintReport, {{"ReportType", "200000"}}});
  ExpectPing();
  EXPECT_EQ("Z raporu yazarkasadan basıldı.", Text(Do("zreport", Status("3")), "message"));
}

TEST_F(Commands, ReportOutsideAdminModeSwitchesPrintsAndGivesTheRegisterBackToTheCashier) {
  const Fields z = {{"ReportType", "200000"}};
  for (const char* code : {"16", "9", "208"}) {
    SCOPED_TRACE(code);
    script.Expect({pos::Tags::msgREQ_PrintReport, z, 0, Internal(code)});
    script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
    script.Expect({pos::Tags::msgREQ_PrintReport, z});
    script.Expect({pos::Tags::msgREQ_CashierLogin, kLogin});
    script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
    ExpectPing();
    const bj::object reply = Do("zreport", Status("2"), kCashier);
    EXPECT_EQ("paid", Text(reply, "status"));
    EXPECT_EQ("Z raporu yazarkasadan basıldı.", Text(reply, "message"));
  }
}

TEST_F(Commands, ReportFallbackWithoutCashierDataIsStillPrinted) {
  const Fields z = {{"ReportType", "200000"}};
  script.Expect({pos::Tags::msgREQ_PrintReport, z, 9});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.Expect({pos::Tags::msgREQ_PrintReport, z});
  ExpectPing();
  const bj::object reply = Do("zreport", Status("2"));
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("Z raporu yazarkasadan basıldı.", Text(reply, "message"));
}

TEST_F(Commands, ReportFallbackIgnoresARefusedCashierLogin) {
  const Fields x = {{"ReportType", "100000"}};
  script.Expect({pos::Tags::msgREQ_PrintReport, x, 16});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.Expect({pos::Tags::msgREQ_PrintReport, x});
  script.Expect({pos::Tags::msgREQ_CashierLogin, kLogin});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}, 4});
  ExpectPing();
  EXPECT_EQ("paid", Text(Do("xreport", Status("2"), kCashier), "status"));
}

TEST_F(Commands, ReportFailures) {
  const Fields z = {{"ReportType", "200000"}};
  script.Expect({pos::Tags::msgREQ_PrintReport, z, 0, Internal("0016")});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.Expect({pos::Tags::msgREQ_PrintReport, z, 0, Internal("0030")});
  EXPECT_EQ(bj::object({{"status", "error"},
                        {"message", "Z raporu alınamadı: açıklama 30 (açıklama 30)"}}),
            Do("zreport", Status("2"), kCashier));

  script.Expect({pos::Tags::msgREQ_PrintReport, z, 16});
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, Internal("0008")});
  EXPECT_EQ("Yönetici konumuna geçilemedi: açıklama 8 (açıklama 8)",
            Text(Do("zreport", Status("2"), kCashier), "message"));

  script.Expect({pos::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}, 0, Internal("0005")});
  EXPECT_EQ(
      bj::object({{"status", "error"}, {"message", "X raporu alınamadı: açıklama 5 (açıklama 5)"}}),
      Do("xreport", Status("2"), kCashier));

  script.unexplained = {-7};
  script.Expect({pos::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}, -7});
  EXPECT_EQ("X raporu alınamadı: hata -7", Text(Do("xreport", Status("2")), "message"));
}

}  // namespace
}  // namespace kopru::testing
