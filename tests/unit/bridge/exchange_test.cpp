// Cmd's log lines and the failure message that Send composes.
#include <gtest/gtest.h>

#include "bridge-program/core/serve.h"
#include "tests/unit/bridge/bridge_fixture.h"

namespace kopru::testing {
namespace {

using Exchanges = BridgeTest;
using namespace std::chrono_literals;

TEST_F(Exchanges, SendComposesTheFailureMessage) {
  Connected();
  script.unexplained = {77};
  const struct {
    int result;
    const char* internal;
    const char* message;
    int code;
  } cases[] = {
      {5, "", "Olmadı: açıklama 5", 5},
      {0, "0012", "Olmadı: açıklama 12 (açıklama 12)", 12},
      {77, "", "Olmadı: hata 77", 77},
      {-4, "3", "Olmadı: açıklama -4 (açıklama 3)", -4},
      {-4, "0", "Olmadı: açıklama -4", -4},
      {-4, "x", "Olmadı: açıklama -4", -4},
      {-4, "-2", "Olmadı: açıklama -4 (açıklama -2)", -4},
  };
  for (const auto& c : cases) {
    pos::Members response = Internal(c.internal);
    response.ReceiptNum = "0009";
    script.Expect({pos::Tags::msgREQ_ReceiptEnd, {}, c.result, response});
    try {
      kopru->Send(pos::Tags::msgREQ_ReceiptEnd, {}, "Olmadı");
      ADD_FAILURE() << "no failure for " << c.result << " / " << c.internal;
    } catch (const CmdException& e) {
      EXPECT_EQ(c.message, e.message);
      EXPECT_EQ(c.code, e.Code);
      EXPECT_EQ("0009", e.Resp.ReceiptNum) << "the failed exchange's response travels along";
    }
  }
}

TEST_F(Exchanges, SendReturnsTheResponseOnSuccess) {
  Connected();
  pos::Members response = Internal("0000");
  response.ReceiptNum = "0010";
  script.Expect({pos::Tags::msgREQ_ReceiptEnd, {}, 0, response});
  EXPECT_EQ("0010", kopru->Send(pos::Tags::msgREQ_ReceiptEnd, {}, "Olmadı").ReceiptNum);
}

TEST_F(Exchanges, CmdLogsEveryExchangeWithItsDuration) {
  Connected();
  pos::Members response = Status("2", "3");
  response.InternalErrNum = "0012";
  script.Expect({pos::Tags::msgREQ_Ping, {}, 0, response, false, 1234ms});
  script.Expect({static_cast<pos::Tags>(200), {}, -4, pos::Members{}, false, 0ms});
  kopru->Cmd(pos::Tags::msgREQ_Ping, {});
  kopru->Cmd(static_cast<pos::Tags>(200), {});
  EXPECT_EQ(
      (std::vector<std::string>{"msgREQ_Ping -> 0 / yanıt msgREQ_Ping / iç 0012 / fiş 3 (1234 ms)",
                                "200 -> -4 / yanıt 0 / iç  / fiş  (0 ms)"}),
      log);
}

TEST_F(Exchanges, CmdLogsALibraryFailureAndLetsItTravelOn) {
  Connected();
  script.Expect({pos::Tags::msgREQ_DoTran, {}, 0, {}, true, 250ms});
  EXPECT_THROW(kopru->Cmd(pos::Tags::msgREQ_DoTran, {}), pos::EcrException);
  EXPECT_EQ((std::vector<std::string>{"msgREQ_DoTran istisna bağlantı koptu (250 ms)"}), log);
}

TEST_F(Exchanges, LibraryFailureInAHandlerIsABridgeErrorReply) {
  Connected(R"({"com":"COM1"})");
  ExpectPing();
  script.Expect({pos::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, {}, true});
  bj::object reply;
  {
    std::lock_guard lock(kopru->Gate);
    reply = ServeLine(*kopru, R"({"action":"admin","com":"COM1"})");
  }
  EXPECT_EQ("error", Text(reply, "status"));
  EXPECT_EQ("Köprü hatası: bağlantı koptu", Text(reply, "message"));
  EXPECT_TRUE(reply.at("connected").as_bool());
  EXPECT_EQ("sonuç: error Köprü hatası: bağlantı koptu", log.back());
}

}  // namespace
}  // namespace kopru::testing
