// Opening, reusing, re-pairing, checking and dropping the register connection.
#include <gtest/gtest.h>

#include <thread>

#include "bridge-program/service/serve.h"
#include "bridge-program/session/connection_settings.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

using Connection = BridgeTest;
using namespace std::chrono_literals;

// Why connect did not connect; "" when it did.
std::string reasonOf(const CmdStatus& connected) {
  return connected ? std::string() : connected.error().message;
}

TEST_F(Connection, OpensTcpWithTheRequestSettings) {
  expectPairing();
  EXPECT_EQ(
      "",
      reasonOf(locked().connect(req(R"({"conn":"ethernet","ip":"10.0.0.5","port":"5000.9"})"))));
  EXPECT_EQ((std::vector<std::string>{"create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open tcp 2 10.0.0.5:5000"}),
            script.setup());
  EXPECT_EQ("tcp:10.0.0.5:5000.9", locked().connKey());
}

TEST_F(Connection, PortThatIsNoNumberOpensPortZero) {
  expectPairing();
  EXPECT_EQ("",
            reasonOf(locked().connect(req(R"({"conn":"ethernet","ip":"10.0.0.5","port":"abc"})"))));
  EXPECT_EQ("open tcp 2 10.0.0.5:0", script.setup().back());
}

TEST_F(Connection, VendorLogGoesToTheOverrideWhenSet) {
  locked().setVendorLogFolder(joinPath(appFolder, "log"));
  expectPairing();
  EXPECT_EQ("", reasonOf(locked().connect(req(R"({"com":"COM2"})"))));
  EXPECT_EQ("log on " + joinPath(appFolder, "log"), script.setup()[1]);
}

TEST_F(Connection, SameSettingsReuseTheConnectionOtherSettingsPairAnew) {
  const struct {
    const char* what;
    const char* first;
    const char* second;
    bool pairsAgain;
  } cases[] = {
      {"same tcp", R"({"conn":"ethernet","ip":"10.0.0.5"})",
       R"({"conn":"ethernet","ip":"10.0.0.5","action":"status"})", false},
      {"default port spelled out", R"({"conn":"ethernet","ip":"10.0.0.5"})",
       R"({"conn":"ethernet","ip":"10.0.0.5","port":41200})", false},
      {"ip changed", R"({"conn":"ethernet","ip":"10.0.0.5"})",
       R"({"conn":"ethernet","ip":"10.0.0.6"})", true},
      {"port changed", R"({"conn":"ethernet","ip":"10.0.0.5","port":"41200"})",
       R"({"conn":"ethernet","ip":"10.0.0.5","port":"41201"})", true},
      {"com changed", R"({"com":"COM3"})", R"({"com":"COM4"})", true},
      {"com letter case", R"({"com":"com3"})", R"({"com":"COM3"})", false},
      {"tcp to serial", R"({"conn":"ethernet","ip":"10.0.0.5","com":"COM3"})",
       R"({"conn":"usb","ip":"10.0.0.5","com":"COM3"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    locked().disconnect();
    expectPairing();
    expectPing();
    ASSERT_EQ("paid", replyText(ask(req(c.first)), "status"));
    script.calls.clear();

    if (c.pairsAgain) expectPairing();
    expectPing();
    EXPECT_EQ("paid", replyText(ask(req(c.second)), "status"));
    if (c.pairsAgain) {
      ASSERT_GE(script.calls.size(), 3u);
      EXPECT_EQ("close", script.calls[0]) << "the old connection is closed first";
      EXPECT_EQ("create", script.calls[1]);
    } else {
      EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls);
    }
    EXPECT_EQ(connKeyOf(req(c.second)), locked().connKey());
  }
}

TEST_F(Connection, ConnValueOtherThanLowerCaseEthernetSelectsTheSerialPort) {
  expectPairing();
  EXPECT_EQ("",
            reasonOf(locked().connect(req(R"({"conn":"Ethernet","ip":"10.0.0.5","com":"com5"})"))));
  EXPECT_EQ("open rs232 1 COM5", script.setup().back());
}

TEST_F(Connection, MissingSettingsAreNamedWithoutOpening) {
  const struct {
    const char* request;
    const char* message;
  } cases[] = {
      {R"({"conn":"ethernet","port":"41200"})",
       "Cihazın IP adresi girilmemiş (Entegrasyonlar → Kasa cihazı)."},
      {R"({"conn":"ethernet","ip":""})",
       "Cihazın IP adresi girilmemiş (Entegrasyonlar → Kasa cihazı)."},
      {R"({"ip":"10.0.0.5"})",
       "Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı)."},
      {R"({"conn":"usb","com":null})",
       "Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı)."},
  };
  for (const auto& c : cases) {
    script.calls.clear();
    const bj::object reply = ask(req(c.request));
    EXPECT_EQ(c.message, replyText(reply, "message")) << c.request;
    EXPECT_TRUE(reply.at("restart").as_bool());
    for (const auto& call : script.calls) EXPECT_NE(0u, call.rfind("open", 0)) << call;
    EXPECT_FALSE(connected());
  }
}

TEST_F(Connection, EchoOrPairRefusedClosesAndNamesTheStep) {
  script.expect({ecr::Tags::msgREQ_GMP3Echo, {}, -4});
  EXPECT_EQ("Cihaz yanıt vermedi: açıklama -4",
            reasonOf(locked().connect(req(R"({"com":"COM1"})"))));
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(connected());

  script.expect({ecr::Tags::msgREQ_GMP3Echo});
  script.expect({ecr::Tags::msgREQ_GMP3Pair, {}, 0, internal("0007")});
  EXPECT_EQ("Eşleşme yapılamadı: açıklama 7", reasonOf(locked().connect(req(R"({"com":"COM1"})"))));
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(connected());
  EXPECT_EQ("", locked().connKey());
}

TEST_F(Connection, ARegisterThatWillNotPairRestartsTheBridgeALibraryThatFailsDoesNot) {
  const struct {
    const char* what;
    std::vector<Exchange> pairing;
    const char* message;
    bool restart;
  } cases[] = {
      {"echo refused",
       {{ecr::Tags::msgREQ_GMP3Echo, {}, -4}},
       "Cihaz yanıt vermedi: açıklama -4",
       true},
      {"echo fails in the library",
       {{ecr::Tags::msgREQ_GMP3Echo, {}, 0, {}, true}},
       "Köprü hatası: bağlantı koptu",
       false},
      {"pairing fails in the library",
       {{ecr::Tags::msgREQ_GMP3Echo}, {ecr::Tags::msgREQ_GMP3Pair, {}, 0, {}, true}},
       "Köprü hatası: bağlantı koptu",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Exchange& e : c.pairing) script.expect(e);
    bj::object reply;
    {
      LockedSession s = session->lock();
      reply = serveLine(s, R"({"com":"COM1"})");
    }
    EXPECT_EQ("error", replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ(c.restart, reply.contains("restart"));
    EXPECT_FALSE(reply.at("connected").as_bool());
  }
}

TEST_F(Connection, FailedStatusQueryReconnectsOnceWithinTheRequest) {
  connect();
  script.expect({ecr::Tags::msgREQ_Ping, {}, -4});
  expectPairing();
  expectPing(status("2", "0"));
  const bj::object reply = ask(req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("fiş durumu 0", replyText(reply, "tran_status"));
  EXPECT_EQ((std::vector<std::string>{"close", "create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open tcp 2 10.0.0.5:41200"}),
            script.setup());
}

TEST_F(Connection, StatusQueryThatThrowsCountsAsFailedToo) {
  connect();
  script.expect({ecr::Tags::msgREQ_Ping, {}, 0, {}, true});
  expectPairing();
  expectPing();
  EXPECT_EQ("paid", replyText(ask(req(R"({"conn":"ethernet","ip":"10.0.0.5"})")), "status"));
}

TEST_F(Connection, StatusQueryFailingAfterReconnectIsARestart) {
  connect();
  script.expect({ecr::Tags::msgREQ_Ping, {}, 0, internal("0005")});
  expectPairing();
  script.expect({ecr::Tags::msgREQ_Ping, {}, -4});
  const bj::object reply = ask(req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ("Cihaz durumu alınamadı: açıklama -4", replyText(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
  EXPECT_FALSE(connected());
}

TEST_F(Connection, StatusQueryWhoseReconnectFailsRestartsWithTheConnectMessage) {
  connect();
  script.expect({ecr::Tags::msgREQ_Ping, {}, -4});
  script.openResults = {-3};
  const bj::object reply = ask(req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ(0u, replyText(reply, "message").rfind("Cihaza bağlanılamadı (açıklama -3).", 0));
  EXPECT_TRUE(reply.at("restart").as_bool());
}

TEST_F(Connection, KeepaliveLeavesARecentlyUsedConnectionAlone) {
  connect();
  clock.advance(49s);
  session->keepaliveTick();
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(Connection, KeepaliveDoesNothingWithoutAConnection) {
  clock.advance(10min);
  session->keepaliveTick();
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(Connection, KeepaliveSkipsItsTickWhileARequestHoldsTheGate) {
  connect();
  clock.advance(5min);
  {
    LockedSession busy = session->lock();
    // From the timer's own thread, as in service mode; a ping would be an unexpected exchange.
    std::thread([this] { session->keepaliveTick(); }).join();
  }
  EXPECT_TRUE(script.calls.empty());
  EXPECT_TRUE(connected());
}

TEST_F(Connection, KeepalivePingsAnIdleConnectionAndKeepsIt) {
  connect();
  clock.advance(50s);
  expectPing();
  session->keepaliveTick();
  EXPECT_TRUE(connected());
  EXPECT_EQ(clock.now(), locked().lastUse());
  clock.advance(30s);
  session->keepaliveTick();  // used 30 s ago: no ping
  EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls);
}

TEST_F(Connection, KeepaliveDropsTheConnectionOnAFailedPingAndTheNextRequestPairsAgain) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "ping throws" : "ping fails");
    connect();
    clock.advance(2min);
    script.expect({ecr::Tags::msgREQ_Ping, {}, throws ? 0 : -4, {}, throws});
    session->keepaliveTick();
    EXPECT_FALSE(connected());
    EXPECT_EQ("close", script.calls.back());

    expectPairing();
    expectPing();
    EXPECT_EQ("paid", replyText(ask(req(R"({"conn":"ethernet","ip":"10.0.0.5"})")), "status"));
    locked().disconnect();
  }
}

TEST_F(Connection, KeepaliveCountsOnlyTheLibraryResult) {
  connect();
  clock.advance(2min);
  script.expect({ecr::Tags::msgREQ_Ping, {}, 0, internal("0016")});
  session->keepaliveTick();
  EXPECT_TRUE(connected());
}

TEST_F(Connection, DisconnectSwallowsACloseFailureAndNeverClosesTwice) {
  connect(R"({"com":"COM1"})");
  script.closeFails = true;
  locked().disconnect();
  locked().disconnect();
  locked().disconnect();  // as the way out of the program does
  EXPECT_EQ((std::vector<std::string>{"close"}), script.calls);
  EXPECT_FALSE(connected());
  EXPECT_EQ("", locked().connKey());
}

}  // namespace
}  // namespace dravok::kopru::testing
