// The order connect → status query → handler, the defaults, and what is answered before and
// after connecting.
#include <gtest/gtest.h>

#include "bridge-program/service/serve.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

using Dispatch = BridgeTest;

TEST_F(Dispatch, EmptyRequestIsAConnectionTest) {
  // Without settings the test cannot reach a register: "conn" defaults to the serial port.
  const bj::object reply = ask(req("{}"));
  EXPECT_EQ("istek: test", log.front());
  EXPECT_EQ("Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı).",
            replyText(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
}

TEST_F(Dispatch, ConnectionTestReportsTheRegister) {
  expectPairing();
  expectPing(status("2", "1"));
  const bj::object reply = ask(req(R"({"com":"COM1"})"));

  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 2, fiş: fiş durumu 1.",
            replyText(reply, "message"));
  EXPECT_EQ("FS123", replyText(reply, "fiscal_id"));
  EXPECT_EQ("0042", replyText(reply, "z_no"));
  EXPECT_EQ("3.1", replyText(reply, "app_version"));
  EXPECT_EQ("mod 2", replyText(reply, "ecr_mode"));
  EXPECT_EQ("fiş durumu 1", replyText(reply, "tran_status"));
  EXPECT_TRUE(connected());
  EXPECT_EQ("com:COM1", locked().connKey());
}

TEST_F(Dispatch, StatusKeysOfAnEmptyStatusResponseAreEmptyTexts) {
  expectPairing();
  expectPing(ecr::Members{});
  const bj::object reply = ask(req(R"({"action":"status","com":"COM1"})"));
  EXPECT_EQ("", replyText(reply, "fiscal_id"));
  EXPECT_TRUE(reply.at("z_no").is_string());
  EXPECT_TRUE(reply.at("app_version").is_string());
  EXPECT_EQ("mod -1", replyText(reply, "ecr_mode"));
  EXPECT_EQ("fiş durumu -1", replyText(reply, "tran_status"));
  EXPECT_EQ("Verifone yazarkasa bağlı: mali no , Z no , mod mod -1, fiş: fiş durumu -1.",
            replyText(reply, "message"));
}

TEST_F(Dispatch, ConnectsThenAsksStatusThenRunsTheHandler) {
  expectPairing();
  expectPing();
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}});
  expectPing(status("3"));
  const bj::object reply = ask(req(R"({"action":"admin","com":"com3"})"));

  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ((std::vector<std::string>{"create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open rs232 1 COM3", "send msgREQ_GMP3Echo",
                                      "send msgREQ_GMP3Pair", "send msgREQ_Ping",
                                      "send msgREQ_ChangeEcrMode", "send msgREQ_Ping"}),
            script.calls);
  EXPECT_EQ("istek: admin", log.front());
}

TEST_F(Dispatch, MissingOrNullActionIsATest) {
  for (const char* request : {R"({"com":"COM1"})", R"({"com":"COM1","action":null})"}) {
    if (!connected()) expectPairing();
    expectPing();
    const bj::object reply = ask(req(request));
    EXPECT_EQ("paid", replyText(reply, "status")) << request;
    EXPECT_EQ("istek: test", log.front());
    log.clear();
  }
}

TEST_F(Dispatch, UnknownActionIsReportedOnlyAfterConnecting) {
  expectPairing();
  expectPing();
  bj::object reply;
  {
    LockedSession s = session->lock();
    reply = serveLine(s, R"({"action":"foo","com":"COM1"})");
  }
  EXPECT_EQ("error", replyText(reply, "status"));
  EXPECT_EQ("Bilinmeyen işlem: foo", replyText(reply, "message"));
  EXPECT_EQ(true, reply.at("connected").as_bool());
  EXPECT_FALSE(reply.contains("fiscal_id")) << "an Err reply starts from an empty object";
  EXPECT_FALSE(reply.contains("restart"));
}

TEST_F(Dispatch, UnknownActionWithUnreachableRegisterIsARestart) {
  script.openResults = {-2};
  const bj::object reply = ask(req(R"({"action":"foo","com":"COM1"})"));
  EXPECT_EQ("error", replyText(reply, "status"));
  EXPECT_EQ(
      "Cihaza bağlanılamadı (açıklama -2). Kablo ve port ayarını kontrol edin; Bilsoft gibi "
      "başka bir program portu kullanıyorsa kapatın.",
      replyText(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
  EXPECT_EQ("close", script.calls.back()) << "a restart reply drops the connection";
}

TEST_F(Dispatch, ActionNamesAreCaseSensitive) {
  expectPairing();
  expectPing();
  const bj::object reply = ask(req(R"({"action":"Test","com":"COM1"})"));
  EXPECT_EQ("Bilinmeyen işlem: Test", replyText(reply, "message"));
}

TEST_F(Dispatch, ReleaseNeverTouchesTheRegister) {
  const bj::object reply = ask(req(R"({"action":"release","com":"COM1"})"));
  EXPECT_EQ(bj::object({{"status", "paid"},
                        {"message",
                         "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest."}}),
            reply);
  EXPECT_TRUE(script.calls.empty());
  EXPECT_EQ(0, libraryLoads);
}

TEST_F(Dispatch, ReleaseDropsAnOpenConnectionAndTheNextRequestPairsAgain) {
  connect(R"({"com":"COM1"})");
  EXPECT_EQ("paid", replyText(ask(req(R"({"action":"release","com":"COM1"})")), "status"));
  EXPECT_EQ((std::vector<std::string>{"close"}), script.calls);
  EXPECT_FALSE(connected());
  EXPECT_EQ("", locked().connKey());

  expectPairing();
  expectPing();
  EXPECT_EQ("paid", replyText(ask(req(R"({"com":"COM1"})")), "status"));
}

TEST_F(Dispatch, SaleLogLineShowsMissingValuesAsEmpty) {
  expectPairing();
  expectPing();
  ask(req(R"({"action":"sale","com":"COM1"})"));
  EXPECT_EQ("istek: sale   TL", log.front());
}

TEST_F(Dispatch, LibraryThatCannotBeLoadedIsABridgeError) {
  Environment env;
  env.loadLibrary = []() -> Result<std::unique_ptr<ecr::EcrLibrary>> {
    return Error{"PCPOSOKC.dll yüklenemedi"};
  };
  env.appFolder = appFolder;
  RegisterSession bare(std::move(env));
  bj::object reply;
  {
    LockedSession s = bare.lock();
    reply = serveLine(s, R"({"com":"COM1"})");
  }
  EXPECT_EQ("Köprü hatası: PCPOSOKC.dll yüklenemedi", replyText(reply, "message"));
  EXPECT_FALSE(reply.contains("restart"));
  EXPECT_FALSE(reply.at("connected").as_bool());
}

}  // namespace
}  // namespace dravok::kopru::testing
