// The register commands: their exchanges in order, their messages and their refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

// Sends one action at a time through the bridge and checks the reply object against a scripted
// register. A test queues the exchanges it expects and calls doAction, which puts a status query
// in front of them and sends the request; replyText then picks single keys from the answer. An
// exchange reads as tag, request fields, library result and register answer, so a refusal can sit
// in the result (5) or in the answer's internal number ("0005"). The fixture connects before each
// test and searches the log for this password afterwards.
constexpr char kPassword[] = "gizli-4321";
// The login exchange must carry exactly these fields. They hold the same number and password that
// kCashier puts into the request.
const Fields kLogin = {{"CashierId", "01"}, {"CashierPwd", kPassword}};

class Commands : public BridgeTest {
 protected:
  // Runs the action on a connected register whose status query answers `registerStatus`.
  bj::object doAction(const std::string& action, ecr::Members registerStatus = status(),
                      const std::string& extra = "") {
    // The new exchange lands at the end of the queue and the rotate brings it to the front: [mode,
    // ping B, ping A] becomes [ping A, mode, ping B]. With nothing else queued the rotate changes
    // nothing.
    expectPing(std::move(registerStatus));
    // The scripted status query goes first, before the exchanges the test queued.
    std::rotate(script.exchanges.begin(), script.exchanges.end() - 1, script.exchanges.end());
    // The extra text follows the action's closing quote directly, so it must be empty or begin
    // with a comma, as kCashier does.
    return ask(req(R"({"com":"COM1","action":")" + action + "\"" + extra + "}"));
  }
  // What the tests compare later holds nothing of this connection: the pair test's setup list
  // starts at "close" and the cancel test's calls start at the status query.
  void SetUp() override { connect(R"({"com":"COM1"})"); }
  // The base teardown goes first, so a line logged while it runs is searched too.
  void TearDown() override {
    BridgeTest::TearDown();
    for (const auto& line : log) EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;
  }
};

// The password is spelled out a second time here and has to change together with kPassword, or the
// logins would no longer match kLogin.
const std::string kCashier = R"(,"cashier":"01","cashier_pwd":"gizli-4321")";

// The doubled words in the message come from the scripted descriptions: mode "3" is described as
// "mod 3", and the message puts its own "mod" before it.
TEST_F(Commands, TestAndStatusReportTheConnection) {
  for (const char* action : {"test", "status"}) {
    const bj::object reply = doAction(action, status("3", "4"));
    EXPECT_EQ("paid", replyText(reply, "status"));
    EXPECT_EQ("Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 3, fiş: fiş durumu 4.",
              replyText(reply, "message"));
  }
}

// This calls ask directly because doAction would script a status query first, while here the
// pairing has to come before the only query.
TEST_F(Commands, PairClosesAWorkingConnectionAndPairsAgain) {
  expectPairing();
  expectPing();
  const bj::object reply = ask(req(R"({"com":"COM1","action":"pair"})"));
  EXPECT_EQ(
      "Yeniden eşleşildi. Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 2, fiş: "
      "fiş durumu 1.",
      replyText(reply, "message"));
  // Order matters in this list: the old connection is closed before a new one is created, and
  // logging and device identity are set before the port opens.
  EXPECT_EQ((std::vector<std::string>{"close", "create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open rs232 1 COM1"}),
            script.setup());
  EXPECT_TRUE(connected());
}

// The two status answers differ in mode, 2 and then 3, so "mod 3" in the reply proves that its
// keys come from the query made after the switch.
TEST_F(Commands, AdminSwitchesModeAndRefreshesTheStatusKeys) {
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  expectPing(status("3", "1"));
  const bj::object reply = doAction("admin", status("2", "1"));
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Cihaz yönetici (admin) konumuna alındı.", replyText(reply, "message"));
  EXPECT_EQ("mod 3", replyText(reply, "ecr_mode"));
}

// The failing query still carries a status (9, 9) beside its result -4. The reply must ignore it
// and keep "mod 2", and the action still counts as done because the switch itself succeeded.
TEST_F(Commands, DoneKeepsTheFirstStatusWhenTheSecondQueryFails) {
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_Ping, {}, -4, status("9", "9")});
  const bj::object reply = doAction("admin", status("2", "1"));
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("mod 2", replyText(reply, "ecr_mode"));
}

// The library result is 0 here, so the refusal is found in the internal number alone; "0016" is
// shown without its leading zeros.
TEST_F(Commands, AdminRefused) {
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, internal("0016")});
  EXPECT_EQ(
      bj::object({{"status", "error"}, {"message", "Yönetici konumuna geçilemedi: açıklama 16"}}),
      doAction("admin"));
}

// The login is tried first even though no mode switch came before it; mode 2 is then requested
// even if the register reports it already.
TEST_F(Commands, CashierInSaleModeLogsInAndSwitchesToSaleMode) {
  script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
  expectPing();
  const bj::object reply = doAction("cashier", status(), kCashier);
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Kasiyer girişi yapıldı; cihaz satış konumunda.", replyText(reply, "message"));
}

// Internal number 9 on the first login leads to mode 3, a second login with the same fields, and
// then mode 2.
TEST_F(Commands, CashierRefusedOutsideAdminModeIsRetriedFromAdminMode) {
  script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin, 0, internal("0009")});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
  expectPing();
  EXPECT_EQ("paid", replyText(doAction("cashier", status("0"), kCashier), "status"));
}

// No closing status query is scripted for these cases, since an error reply ends the action at
// once. In the first case the login fails with 5 and the switch with 6, and the message reports 6,
// the failure that stopped it.
TEST_F(Commands, CashierFailures) {
  const struct {
    const char* what;
    std::vector<Exchange> exchanges;
    const char* message;
  } cases[] = {
      {"admin switch refused",
       {{ecr::Tags::msgREQ_CashierLogin, kLogin, 5},
        {ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 6}},
       "Yönetici konumuna geçilemedi: açıklama 6"},
      {"login refused in admin mode",
       {{ecr::Tags::msgREQ_CashierLogin, kLogin, 5},
        {ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}},
        {ecr::Tags::msgREQ_CashierLogin, kLogin, 0, internal("0021")}},
       "Kasiyer girişi yapılamadı: açıklama 21"},
      {"sale mode refused",
       {{ecr::Tags::msgREQ_CashierLogin, kLogin},
        {ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}, -4}},
       "Cihaz satış konumuna alınamadı: açıklama -4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These have to be queued before doAction runs, because it moves its own status query in front
    // of whatever is waiting.
    for (const auto& e : c.exchanges) script.expect(e);
    EXPECT_EQ(bj::object({{"status", "error"}, {"message", c.message}}),
              doAction("cashier", status(), kCashier));
  }
}

// An empty number counts as missing just like an absent one. The status query from doAction is the
// one exchange scripted, so the check comes before any login.
TEST_F(Commands, CashierWithoutNumberOrPasswordSendsNothing) {
  for (const char* extra :
       {"", R"(,"cashier":"01")", R"(,"cashier_pwd":"x")", R"(,"cashier":"","cashier_pwd":"x")"}) {
    EXPECT_EQ(bj::object(
                  {{"status", "error"},
                   {"message", "Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı)."}}),
              doAction("cashier", status(), extra))
        << extra;
  }
}

// Receipt states 3 and 4 both count as open and stop the command before it sends DoTran; state 1
// lets it through.
TEST_F(Commands, SingleRead) {
  for (const char* open : {"3", "4"}) {
    EXPECT_EQ(
        bj::object({{"status", "error"},
                    {"message", "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin."}}),
        doAction("singleread", status("2", open)));
  }

  script.expect({ecr::Tags::msgREQ_DoTran, {{"ProcessType", "A7"}, {"CollectionId", "0"}}});
  expectPing();
  const bj::object sent = doAction("singleread", status("2", "1"));
  EXPECT_EQ("paid", replyText(sent, "status"));
  EXPECT_EQ("Çift okuma iptal komutu yazarkasaya gönderildi. Bir kartlı satışla deneyin.",
            replyText(sent, "message"));

  // A refused command gets no second status query, unlike the successful one above, which
  // refreshes the status afterwards.
  script.expect(
      {ecr::Tags::msgREQ_DoTran, {{"ProcessType", "A7"}, {"CollectionId", "0"}}, 0, internal("3")});
  EXPECT_EQ("Çift okuma kapatılamadı: açıklama 3",
            replyText(doAction("singleread", status("2", "1")), "message"));
}

// Having nothing to cancel is a success, not an error. The two pings are the one from doAction and
// the refresh before the reply.
TEST_F(Commands, CancelWithoutOpenReceiptSendsNothingElse) {
  expectPing();
  const bj::object reply = doAction("cancel", status("2", "0"));
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Cihazda açık fiş yok.", replyText(reply, "message"));
  EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping", "send msgREQ_Ping"}), script.calls);
}

// When the cancel is refused or its link fails, the receipt is closed by a zero payment and
// ReceiptEnd. The payment's own result does not decide anything: it fails with 7 in the second
// case and the reply is still "paid". ReceiptEnd decides, as the last case shows with 15.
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
       {{ecr::Tags::msgREQ_DoTran, cancel, 0, internal("0")}},
       "paid",
       "Açık fiş iptal edildi."},
      {"closed with a zero payment",
       {{ecr::Tags::msgREQ_DoTran, cancel, 0, internal("0005")},
        {ecr::Tags::msgREQ_DoPayment, zeroCash, 7},
        {ecr::Tags::msgREQ_ReceiptEnd}},
       "paid",
       "Açık fiş iptal edildi."},
      {"cancel link failure, then closed",
       {{ecr::Tags::msgREQ_DoTran, cancel, -4},
        {ecr::Tags::msgREQ_DoPayment, zeroCash},
        {ecr::Tags::msgREQ_ReceiptEnd}},
       "paid",
       "Açık fiş iptal edildi."},
      {"not closed",
       {{ecr::Tags::msgREQ_DoTran, cancel, 5},
        {ecr::Tags::msgREQ_DoPayment, zeroCash},
        {ecr::Tags::msgREQ_ReceiptEnd, {}, 0, internal("0015")}},
       "error",
       "Açık fiş kapatılamadı: açıklama 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : c.exchanges) script.expect(e);
    // Only the successful cases refresh the status, so a ping queued for the error case would be
    // left over.
    if (std::string(c.status) == "paid") expectPing();
    const bj::object reply = doAction("cancel", status("2", "3"));
    EXPECT_EQ(c.status, replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
  }
}

TEST_F(Commands, ReportsAreRefusedWithAnOpenReceipt) {
  for (const char* action : {"xreport", "zreport"}) {
    EXPECT_EQ(
        bj::object({{"status", "error"},
                    {"message", "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin."}}),
        doAction(action, status("2", "3")));
  }
}

// In mode 3 the report prints at the first request, with no switch and no login. Type 100000 is
// the X report and 200000 the Z report.
TEST_F(Commands, ReportsPrintInAdminMode) {
  script.expect({ecr::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}});
  expectPing();
  const bj::object x = doAction("xreport", status("3"));
  EXPECT_EQ("paid", replyText(x, "status"));
  EXPECT_EQ("X raporu yazarkasadan basıldı.", replyText(x, "message"));

  script.expect({ecr::Tags::msgREQ_PrintReport, {{"ReportType", "200000"}}});
  expectPing();
  EXPECT_EQ("Z raporu yazarkasadan basıldı.",
            replyText(doAction("zreport", status("3")), "message"));
}

TEST_F(Commands, ReportOutsideAdminModeSwitchesPrintsAndGivesTheRegisterBackToTheCashier) {
  const Fields z = {{"ReportType", "200000"}};
  // Internal numbers 16, 9 and 208 start the detour through mode 3. Other failures, such as 5 in
  // ReportFailures, are reported straight away.
  for (const char* code : {"16", "9", "208"}) {
    SCOPED_TRACE(code);
    script.expect({ecr::Tags::msgREQ_PrintReport, z, 0, internal(code)});
    script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
    script.expect({ecr::Tags::msgREQ_PrintReport, z});
    script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin});
    script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
    expectPing();
    const bj::object reply = doAction("zreport", status("2"), kCashier);
    EXPECT_EQ("paid", replyText(reply, "status"));
    EXPECT_EQ("Z raporu yazarkasadan basıldı.", replyText(reply, "message"));
  }
}

// Here 9 arrives as the library result instead of the internal number and starts the same detour.
// Without cashier data there is neither a login nor a switch back to mode 2.
TEST_F(Commands, ReportFallbackWithoutCashierDataIsStillPrinted) {
  const Fields z = {{"ReportType", "200000"}};
  script.expect({ecr::Tags::msgREQ_PrintReport, z, 9});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_PrintReport, z});
  expectPing();
  const bj::object reply = doAction("zreport", status("2"));
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Z raporu yazarkasadan basıldı.", replyText(reply, "message"));
}

// The step that fails is the switch back to mode 2, with result 4, after the login went through.
// The report is already printed by then, so the reply stays "paid".
TEST_F(Commands, ReportFallbackIgnoresARefusedCashierLogin) {
  const Fields x = {{"ReportType", "100000"}};
  script.expect({ecr::Tags::msgREQ_PrintReport, x, 16});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_PrintReport, x});
  script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}, 4});
  expectPing();
  EXPECT_EQ("paid", replyText(doAction("xreport", status("2"), kCashier), "status"));
}

TEST_F(Commands, ReportFallbackLetsALibraryFailureOfTheCashierLoginThrough) {
  // Only a terminal-command failure of the login is the register's answer to ignore; the library
  // failing is the request's error.
  const Fields x = {{"ReportType", "100000"}};
  script.expect({ecr::Tags::msgREQ_PrintReport, x, 16});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_PrintReport, x});
  // The last value makes the scripted library itself fail instead of answering. No closing status
  // query is queued, because the error leaves the action at this point.
  script.expect({ecr::Tags::msgREQ_CashierLogin, kLogin, 0, {}, true});
  // It travels up to the service loop, which answers "Köprü hatası: ...".
  EXPECT_EQ("Köprü hatası: bağlantı koptu",
            replyText(doAction("xreport", status("2"), kCashier), "message"));
}

// The message names the failure that ended the action: 30 from the second print, not the 16 that
// started the detour.
TEST_F(Commands, ReportFailures) {
  const Fields z = {{"ReportType", "200000"}};
  script.expect({ecr::Tags::msgREQ_PrintReport, z, 0, internal("0016")});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  script.expect({ecr::Tags::msgREQ_PrintReport, z, 0, internal("0030")});
  EXPECT_EQ(bj::object({{"status", "error"}, {"message", "Z raporu alınamadı: açıklama 30"}}),
            doAction("zreport", status("2"), kCashier));

  script.expect({ecr::Tags::msgREQ_PrintReport, z, 16});
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, internal("0008")});
  EXPECT_EQ("Yönetici konumuna geçilemedi: açıklama 8",
            replyText(doAction("zreport", status("2"), kCashier), "message"));

  // Number 5 does not lead to mode 3, so one refused print is the whole exchange.
  script.expect({ecr::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}, 0, internal("0005")});
  EXPECT_EQ(bj::object({{"status", "error"}, {"message", "X raporu alınamadı: açıklama 5"}}),
            doAction("xreport", status("2"), kCashier));

  // For a code without a description the message falls back to "hata" and the bare number.
  script.unexplained = {-7};
  script.expect({ecr::Tags::msgREQ_PrintReport, {{"ReportType", "100000"}}, -7});
  EXPECT_EQ("X raporu alınamadı: hata -7", replyText(doAction("xreport", status("2")), "message"));
}

}  // namespace
}  // namespace dravok::kopru::testing
