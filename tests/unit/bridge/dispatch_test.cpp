// The order connect → status query → handler, the defaults, and what is answered before and
// after connecting.
#include <gtest/gtest.h>

#include "bridge-program/core/serve.h"
#include "tests/unit/bridge/bridge_fixture.h"

namespace kopru::testing {
namespace {

using Dispatch = BridgeTest;

TEST_F(Dispatch, EmptyRequestIsAConnectionTest) {
  // Without settings the test cannot reach a register: "conn" defaults to the serial port.
  const bj::object reply = kopru->Run(Req("{}"));
  EXPECT_EQ("istek: test", log.front());
  EXPECT_EQ("Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı).",
            Text(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
}

TEST_F(Dispatch, ConnectionTestReportsTheRegister) {
  ExpectPairing();
  ExpectPing(Status("2", "1"));
  const bj::object reply = kopru->Run(Req(R"({"com":"COM1"})"));

  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 2, fiş: fiş durumu 1.",
            Text(reply, "message"));
  EXPECT_EQ("FS123", Text(reply, "fiscal_id"));
  EXPECT_EQ("0042", Text(reply, "z_no"));
  EXPECT_EQ("3.1", Text(reply, "app_version"));
  EXPECT_EQ("mod 2", Text(reply, "ecr_mode"));
  EXPECT_EQ("fiş durumu 1", Text(reply, "tran_status"));
  EXPECT_TRUE(kopru->connected);
  EXPECT_EQ("com:COM1", kopru->connKey);
}

TEST_F(Dispatch, StatusKeysOfAnEmptyStatusResponseAreEmptyTexts) {
  ExpectPairing();
  ExpectPing(pos::Members{});
  const bj::object reply = kopru->Run(Req(R"({"action":"status","com":"COM1"})"));
  EXPECT_EQ("", Text(reply, "fiscal_id"));
  EXPECT_TRUE(reply.at("z_no").is_string());
  EXPECT_TRUE(reply.at("app_version").is_string());
  EXPECT_EQ("mod -1", Text(reply, "ecr_mode"));
  EXPECT_EQ("fiş durumu -1", Text(reply, "tran_status"));
  EXPECT_EQ("Verifone yazarkasa bağlı: mali no , Z no , mod mod -1, fiş: fiş durumu -1.",
            Text(reply, "message"));
}

TEST_F(Dispatch, ConnectsThenAsksStatusThenRunsTheHandler) {
  ExpectPairing();
  ExpectPing();
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  ExpectPing(Status("3"));
  const bj::object reply = kopru->Run(Req(R"({"action":"admin","com":"com3"})"));

  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ((std::vector<std::string>{"create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open rs232 1 COM3", "send msgREQ_GMP3Echo",
                                      "send msgREQ_GMP3Pair", "send msgREQ_Ping",
                                      "send msgREQ_ChangeEcrMode", "send msgREQ_Ping"}),
            script.calls);
  EXPECT_EQ("istek: admin", log.front());
}

TEST_F(Dispatch, MissingOrNullActionIsATest) {
  for (const char* request : {R"({"com":"COM1"})", R"({"com":"COM1","action":null})"}) {
    if (!kopru->connected) ExpectPairing();
    ExpectPing();
    const bj::object reply = kopru->Run(Req(request));
    EXPECT_EQ("paid", Text(reply, "status")) << request;
    EXPECT_EQ("istek: test", log.front());
    log.clear();
  }
}

TEST_F(Dispatch, UnknownActionIsReportedOnlyAfterConnecting) {
  ExpectPairing();
  ExpectPing();
  bj::object reply;
  {
    std::lock_guard lock(kopru->Gate);
    reply = ServeLine(*kopru, R"({"action":"foo","com":"COM1"})");
  }
  EXPECT_EQ("error", Text(reply, "status"));
  EXPECT_EQ("Bilinmeyen işlem: foo", Text(reply, "message"));
  EXPECT_EQ(true, reply.at("connected").as_bool());
  EXPECT_FALSE(reply.contains("fiscal_id")) << "an Err reply starts from an empty object";
  EXPECT_FALSE(reply.contains("restart"));
}

TEST_F(Dispatch, UnknownActionWithUnreachableRegisterIsARestart) {
  script.openResults = {-2};
  const bj::object reply = kopru->Run(Req(R"({"action":"foo","com":"COM1"})"));
  EXPECT_EQ("error", Text(reply, "status"));
  EXPECT_EQ(
      "Cihaza bağlanılamadı (açıklama -2). Kablo ve port ayarını kontrol edin; Bilsoft gibi "
      "başka bir program portu kullanıyorsa kapatın.",
      Text(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
  EXPECT_EQ("close", script.calls.back()) << "a restart reply drops the connection";
}

TEST_F(Dispatch, ActionNamesAreCaseSensitive) {
  ExpectPairing();
  ExpectPing();
  const bj::object reply = kopru->Run(Req(R"({"action":"Test","com":"COM1"})"));
  EXPECT_EQ("Bilinmeyen işlem: Test", Text(reply, "message"));
}

TEST_F(Dispatch, ReleaseNeverTouchesTheRegister) {
  const bj::object reply = kopru->Run(Req(R"({"action":"release","com":"COM1"})"));
  EXPECT_EQ(bj::object({{"status", "paid"},
                        {"message",
                         "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest."}}),
            reply);
  EXPECT_TRUE(script.calls.empty());
  EXPECT_EQ(0, libraryLoads);
}

TEST_F(Dispatch, ReleaseDropsAnOpenConnectionAndTheNextRequestPairsAgain) {
  Connected(R"({"com":"COM1"})");
  EXPECT_EQ("paid", Text(kopru->Run(Req(R"({"action":"release","com":"COM1"})")), "status"));
  EXPECT_EQ((std::vector<std::string>{"close"}), script.calls);
  EXPECT_FALSE(kopru->connected);
  EXPECT_EQ("", kopru->connKey);

  ExpectPairing();
  ExpectPing();
  EXPECT_EQ("paid", Text(kopru->Run(Req(R"({"com":"COM1"})")), "status"));
}

TEST_F(Dispatch, SaleIsRefusedInThisVersionAfterConnecting) {
  ExpectPairing();
  ExpectPing();
  const bj::object reply =
      kopru->Run(Req(R"({"action":"sale","method":"card","amount":12.5,"com":"COM1"})"));
  EXPECT_EQ(bj::object({{"status", "error"}, {"message", "Satış bu köprü sürümünde henüz yok."}}),
            reply);
  EXPECT_EQ("istek: sale card 12.5 TL", log.front());
}

TEST_F(Dispatch, SaleLogLineShowsMissingValuesAsEmpty) {
  ExpectPairing();
  ExpectPing();
  kopru->Run(Req(R"({"action":"sale","com":"COM1"})"));
  EXPECT_EQ("istek: sale   TL", log.front());
}

TEST_F(Dispatch, LibraryThatCannotBeLoadedIsABridgeError) {
  Environment env;
  env.loadLibrary = []() -> dravok::Result<std::unique_ptr<pos::EcrLibrary>> {
    return dravok::Error{"PCPOSOKC.dll yüklenemedi"};
  };
  env.appFolder = appFolder;
  PosKopru bare(std::move(env));
  bj::object reply;
  {
    std::lock_guard lock(bare.Gate);
    reply = ServeLine(bare, R"({"com":"COM1"})");
  }
  EXPECT_EQ("Köprü hatası: PCPOSOKC.dll yüklenemedi", Text(reply, "message"));
  EXPECT_FALSE(reply.contains("restart"));
  EXPECT_FALSE(reply.at("connected").as_bool());
}

}  // namespace
}  // namespace kopru::testing
