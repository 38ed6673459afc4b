// Opening, reusing, re-pairing, checking and dropping the register connection.
#include <gtest/gtest.h>

#include "tests/unit/bridge/bridge_fixture.h"

namespace kopru::testing {
namespace {

using Connection = BridgeTest;
using namespace std::chrono_literals;

TEST_F(Connection, OpensTcpWithTheRequestSettings) {
  ExpectPairing();
  EXPECT_EQ(std::nullopt,
            kopru->Connect(Req(R"({"conn":"ethernet","ip":"10.0.0.5","port":"5000.9"})")));
  EXPECT_EQ((std::vector<std::string>{"create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open tcp 2 10.0.0.5:5000"}),
            script.Setup());
  EXPECT_EQ("tcp:10.0.0.5:5000.9", kopru->connKey);
}

TEST_F(Connection, PortThatIsNoNumberOpensPortZero) {
  ExpectPairing();
  EXPECT_EQ(std::nullopt,
            kopru->Connect(Req(R"({"conn":"ethernet","ip":"10.0.0.5","port":"abc"})")));
  EXPECT_EQ("open tcp 2 10.0.0.5:0", script.Setup().back());
}

TEST_F(Connection, VendorLogGoesToTheOverrideWhenSet) {
  kopru->logOverride = dravok::joinPath(appFolder, "log");
  ExpectPairing();
  EXPECT_EQ(std::nullopt, kopru->Connect(Req(R"({"com":"COM2"})")));
  EXPECT_EQ("log on " + dravok::joinPath(appFolder, "log"), script.Setup()[1]);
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
    kopru->Disconnect();
    ExpectPairing();
    ExpectPing();
    ASSERT_EQ("paid", Text(kopru->Run(Req(c.first)), "status"));
    script.calls.clear();

    if (c.pairsAgain) ExpectPairing();
    ExpectPing();
    EXPECT_EQ("paid", Text(kopru->Run(Req(c.second)), "status"));
    if (c.pairsAgain) {
      ASSERT_GE(script.calls.size(), 3u);
      EXPECT_EQ("close", script.calls[0]) << "the old connection is closed first";
      EXPECT_EQ("create", script.calls[1]);
    } else {
      EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls);
    }
    EXPECT_EQ(PosKopru::ConnKeyOf(Req(c.second)), kopru->connKey);
  }
}

TEST_F(Connection, ConnValueOtherThanLowerCaseEthernetSelectsTheSerialPort) {
  ExpectPairing();
  EXPECT_EQ(std::nullopt,
            kopru->Connect(Req(R"({"conn":"Ethernet","ip":"10.0.0.5","com":"com5"})")));
  EXPECT_EQ("open rs232 1 COM5", script.Setup().back());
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
    const bj::object reply = kopru->Run(Req(c.request));
    EXPECT_EQ(c.message, Text(reply, "message")) << c.request;
    EXPECT_TRUE(reply.at("restart").as_bool());
    for (const auto& call : script.calls) EXPECT_NE(0u, call.rfind("open", 0)) << call;
    EXPECT_FALSE(kopru->connected);
  }
}

TEST_F(Connection, EchoOrPairRefusedClosesAndNamesTheStep) {
  script.Expect({pos::Tags::msgREQ_GMP3Echo, {}, -4});
  EXPECT_EQ("Cihaz yanıt vermedi: açıklama -4", kopru->Connect(Req(R"({"com":"COM1"})")));
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(kopru->connected);

  script.Expect({pos::Tags::msgREQ_GMP3Echo});
  script.Expect({pos::Tags::msgREQ_GMP3Pair, {}, 0, Internal("0007")});
  EXPECT_EQ("Eşleşme yapılamadı: açıklama 7 (açıklama 7)",
            kopru->Connect(Req(R"({"com":"COM1"})")));
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(kopru->connected);
  EXPECT_EQ("", kopru->connKey);
}

TEST_F(Connection, FailedStatusQueryReconnectsOnceWithinTheRequest) {
  Connected();
  script.Expect({pos::Tags::msgREQ_Ping, {}, -4});
  ExpectPairing();
  ExpectPing(Status("2", "0"));
  const bj::object reply = kopru->Run(Req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ("paid", Text(reply, "status"));
  EXPECT_EQ("fiş durumu 0", Text(reply, "tran_status"));
  EXPECT_EQ((std::vector<std::string>{"close", "create", vendorLog, "device TALVOREN NIMBREL 1.0",
                                      "open tcp 2 10.0.0.5:41200"}),
            script.Setup());
}

TEST_F(Connection, StatusQueryThatThrowsCountsAsFailedToo) {
  Connected();
  script.Expect({pos::Tags::msgREQ_Ping, {}, 0, {}, true});
  ExpectPairing();
  ExpectPing();
  EXPECT_EQ("paid", Text(kopru->Run(Req(R"({"conn":"ethernet","ip":"10.0.0.5"})")), "status"));
}

TEST_F(Connection, StatusQueryFailingAfterReconnectIsARestart) {
  Connected();
  script.Expect({pos::Tags::msgREQ_Ping, {}, 0, Internal("0005")});
  ExpectPairing();
  script.Expect({pos::Tags::msgREQ_Ping, {}, -4});
  const bj::object reply = kopru->Run(Req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ("Cihaz durumu alınamadı: açıklama -4", Text(reply, "message"));
  EXPECT_TRUE(reply.at("restart").as_bool());
  EXPECT_FALSE(kopru->connected);
}

TEST_F(Connection, StatusQueryWhoseReconnectFailsRestartsWithTheConnectMessage) {
  Connected();
  script.Expect({pos::Tags::msgREQ_Ping, {}, -4});
  script.openResults = {-3};
  const bj::object reply = kopru->Run(Req(R"({"conn":"ethernet","ip":"10.0.0.5"})"));
  EXPECT_EQ(0u, Text(reply, "message").rfind("Cihaza bağlanılamadı (açıklama -3).", 0));
  EXPECT_TRUE(reply.at("restart").as_bool());
}

TEST_F(Connection, KeepaliveLeavesARecentlyUsedConnectionAlone) {
  Connected();
  now += 49s;
  kopru->KeepaliveTick();
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(Connection, KeepaliveDoesNothingWithoutAConnection) {
  now += 10min;
  kopru->KeepaliveTick();
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(Connection, KeepaliveSkipsItsTickWhileARequestHoldsTheGate) {
  Connected();
  now += 5min;
  {
    std::lock_guard busy(kopru->Gate);
    kopru->KeepaliveTick();  // would fail the test with an unexpected exchange
  }
  EXPECT_TRUE(script.calls.empty());
  EXPECT_TRUE(kopru->connected);
}

TEST_F(Connection, KeepalivePingsAnIdleConnectionAndKeepsIt) {
  Connected();
  now += 50s;
  ExpectPing();
  kopru->KeepaliveTick();
  EXPECT_TRUE(kopru->connected);
  EXPECT_EQ(now, kopru->lastUse);
  now += 30s;
  kopru->KeepaliveTick();  // used 30 s ago: no ping
  EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls);
}

TEST_F(Connection, KeepaliveDropsTheConnectionOnAFailedPingAndTheNextRequestPairsAgain) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "ping throws" : "ping fails");
    Connected();
    now += 2min;
    script.Expect({pos::Tags::msgREQ_Ping, {}, throws ? 0 : -4, {}, throws});
    kopru->KeepaliveTick();
    EXPECT_FALSE(kopru->connected);
    EXPECT_EQ("close", script.calls.back());

    ExpectPairing();
    ExpectPing();
    EXPECT_EQ("paid", Text(kopru->Run(Req(R"({"conn":"ethernet","ip":"10.0.0.5"})")), "status"));
    kopru->Disconnect();
  }
}

TEST_F(Connection, KeepaliveCountsOnlyTheLibraryResult) {
  Connected();
  now += 2min;
  script.Expect({pos::Tags::msgREQ_Ping, {}, 0, Internal("0016")});
  kopru->KeepaliveTick();
  EXPECT_TRUE(kopru->connected);
}

TEST_F(Connection, DisconnectSwallowsACloseFailureAndNeverClosesTwice) {
  struct ThrowingClose : pos::EcrInterface {
    int* closes;
    explicit ThrowingClose(int* c) : closes(c) {}
    void SetLogStat(bool, const std::string&) override {}
    void SetDeviceInfo(const std::string&, const std::string&, const std::string&) override {}
    int COMM_Open(pos::COMMTYPE, const pos::CommMedia&) override { return 0; }
    int SendCmd2ECR(pos::Tags, const pos::Members&, pos::Members&) override { return 0; }
    void COMM_Close() override {
      ++*closes;
      throw pos::EcrException{"kapanmadı"};
    }
  };
  int closes = 0;
  kopru->ecr = std::make_unique<ThrowingClose>(&closes);
  kopru->connected = true;
  kopru->connKey = "com:COM1";
  kopru->Disconnect();
  kopru->Disconnect();
  kopru->CloseOnExit();
  EXPECT_EQ(1, closes);
  EXPECT_FALSE(kopru->connected);
  EXPECT_EQ("", kopru->connKey);
}

}  // namespace
}  // namespace kopru::testing
