// cmd's log lines and the failure message that send composes.
#include <gtest/gtest.h>

#include "bridge-program/service/serve.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

using Exchanges = BridgeTest;
using namespace std::chrono_literals;

TEST_F(Exchanges, SendComposesTheFailureMessage) {
  connect();
  script.unexplained = {77};
  const struct {
    int result;
    const char* internal;
    const char* message;
    int code;
  } cases[] = {
      {5, "", "Olmadı: açıklama 5", 5},
      {0, "0012", "Olmadı: açıklama 12", 12},
      {77, "", "Olmadı: hata 77", 77},
      {-4, "3", "Olmadı: açıklama -4 (açıklama 3)", -4},
      {-4, "0", "Olmadı: açıklama -4", -4},
      {-4, "x", "Olmadı: açıklama -4", -4},
      {-4, "-2", "Olmadı: açıklama -4 (açıklama -2)", -4},
  };
  for (const auto& c : cases) {
    ecr::Members response = internal(c.internal);
    response.ReceiptNum = "0009";
    script.expect({ecr::Tags::msgREQ_ReceiptEnd, {}, c.result, response});
    const auto sent = locked().send(ecr::Tags::msgREQ_ReceiptEnd, {}, "Olmadı");
    if (sent) {
      ADD_FAILURE() << "no failure for " << c.result << " / " << c.internal;
    } else {
      const CmdFailure& e = sent.error();
      EXPECT_EQ(c.message, e.message);
      EXPECT_EQ(c.code, e.code);
      EXPECT_EQ("0009", e.response.ReceiptNum) << "the failed exchange's response travels along";
    }
  }
}

TEST_F(Exchanges, SendReturnsTheResponseOnSuccess) {
  connect();
  ecr::Members response = internal("0000");
  response.ReceiptNum = "0010";
  script.expect({ecr::Tags::msgREQ_ReceiptEnd, {}, 0, response});
  EXPECT_EQ("0010", locked().send(ecr::Tags::msgREQ_ReceiptEnd, {}, "Olmadı")->ReceiptNum);
}

TEST_F(Exchanges, CmdLogsEveryExchangeWithItsDuration) {
  connect();
  ecr::Members response = status("2", "3");
  response.InternalErrNum = "0012";
  script.expect({ecr::Tags::msgREQ_Ping, {}, 0, response, false, 1234ms});
  script.expect({static_cast<ecr::Tags>(200), {}, -4, ecr::Members{}, false, 0ms});
  (void)locked().cmd(ecr::Tags::msgREQ_Ping, {});
  (void)locked().cmd(static_cast<ecr::Tags>(200), {});
  EXPECT_EQ(
      (std::vector<std::string>{"msgREQ_Ping -> 0 / yanıt msgREQ_Ping / iç 0012 / fiş 3 (1234 ms)",
                                "200 -> -4 / yanıt 0 / iç  / fiş  (0 ms)"}),
      log);
}

TEST_F(Exchanges, CmdLogsALibraryFailureAndLetsItTravelOn) {
  connect();
  script.expect({ecr::Tags::msgREQ_DoTran, {}, 0, {}, true, 250ms});
  const auto failed = locked().cmd(ecr::Tags::msgREQ_DoTran, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(CmdFailure::Kind::library, failed.error().kind);
  EXPECT_EQ((std::vector<std::string>{"msgREQ_DoTran istisna bağlantı koptu (250 ms)"}), log);
}

TEST_F(Exchanges, LibraryFailureInAHandlerIsABridgeErrorReply) {
  connect(R"({"com":"COM1"})");
  expectPing();
  script.expect({ecr::Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "3"}}, 0, {}, true});
  bj::object reply;
  {
    LockedSession s = session->lock();
    reply = serveLine(s, R"({"action":"admin","com":"COM1"})");
  }
  EXPECT_EQ("error", replyText(reply, "status"));
  EXPECT_EQ("Köprü hatası: bağlantı koptu", replyText(reply, "message"));
  EXPECT_TRUE(reply.at("connected").as_bool());
  EXPECT_EQ("sonuç: error Köprü hatası: bağlantı koptu", log.back());
}

}  // namespace
}  // namespace dravok::kopru::testing
