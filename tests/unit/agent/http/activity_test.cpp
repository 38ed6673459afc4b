// The requests the till serves, as the update's switch sees them through the front: what counts,
// for how long, and what a closed gate answers.
#include "agent/http/activity.h"

#include <gtest/gtest.h>

#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::http {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

struct Rig {
  Rig() : activity({"/ping", "/", "/update"}, clock) {
    Router router;
    for (const char* path : {"/ping", "/", "/update", "/print", "/terminal"}) {
      router.add(path, [this, path](Request&, Reply& reply) {
        seenInside.push_back(activity.inService());
        clock.advance(1s);
        reply.body = path;
      });
    }
    front = frontPhase(std::make_shared<const Router>(std::move(router)), origins, activity.hook());
  }
  Reply ask(const std::string& path) {
    Request r;
    r.method = "GET";
    r.path = path;
    r.target = path;
    r.headers = {{"Host", "127.0.0.1:17788"}, {"Origin", "https://dukkan.example"}};
    return serveThrough(front, r);
  }

  dravok::testing::FakeClock clock;
  RequestActivity activity;
  std::vector<std::string> origins{"https://dukkan.example"};
  HeadPhase front;
  std::vector<Strings> seenInside;
};

TEST(RequestActivity, CountsEachRequestButTheQuietOnesWhileItsHandlerRuns) {
  Rig rig;
  rig.clock.advance(5min);
  EXPECT_EQ(rig.activity.quietFor(), 5min) << "quiet since it was made";
  for (const char* quiet : {"/ping", "/", "/update"}) rig.ask(quiet);
  EXPECT_EQ(rig.activity.quietFor(), 5min + 3s) << "the quiet paths do not count";
  rig.ask("/print");
  rig.ask("/terminal");
  EXPECT_EQ(rig.seenInside, (std::vector<Strings>{{}, {}, {}, {"/print"}, {"/terminal"}}));
  EXPECT_EQ(rig.activity.quietFor(), 0s) << "from the end of the last one";
  EXPECT_TRUE(rig.activity.inService().empty());
  rig.clock.advance(2min);
  EXPECT_EQ(rig.activity.quietFor(), 2min);
}

// A request the connection drops before its handler runs (its body never came) ends all the
// same, and a request under way holds the till busy however long it has been.
TEST(RequestActivity, ARequestEndsOnceWhetherOrNotItsHandlerRan) {
  Rig rig;
  Request r;
  r.method = "POST";
  r.path = r.target = "/print";
  r.headers = {{"Host", "127.0.0.1:17788"}};
  {
    HeadDecision decision = rig.front(r);
    ASSERT_TRUE(std::holds_alternative<Route>(decision));
    EXPECT_EQ(rig.activity.inService(), Strings{"/print"});
    rig.clock.advance(1h);
    EXPECT_EQ(rig.activity.quietFor(), 0s);
    HeadDecision copy = decision;  // the server may hold copies of the route
  }
  EXPECT_TRUE(rig.activity.inService().empty());
  EXPECT_EQ(rig.activity.quietFor(), 0s);
}

TEST(RequestActivity, AClosedGateAnswersCountedRequests503ToTheirOrigin) {
  Rig rig;
  EXPECT_TRUE(rig.activity.closeGate().empty());
  const Reply refused = rig.ask("/terminal");
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.body,
            "{\"error\":\"Nimbrel güncelleniyor; birkaç saniye sonra yeniden deneyin.\",\"ok\":"
            "false}\n");
  EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), "https://dukkan.example");
  EXPECT_TRUE(rig.seenInside.empty());
  // The quiet ones are served as ever, and all of them once it opens.
  EXPECT_EQ(rig.ask("/ping").body, "/ping");
  rig.activity.openGate();
  EXPECT_EQ(rig.ask("/terminal").body, "/terminal");
}

TEST(RequestActivity, ClosingTheGateTellsWhatWasAlreadyUnderWay) {
  Rig rig;
  Request r;
  r.method = "POST";
  r.path = r.target = "/terminal";
  r.headers = {{"Host", "127.0.0.1:17788"}};
  HeadDecision decision = rig.front(r);
  EXPECT_EQ(rig.activity.closeGate(), Strings{"/terminal"});
  Reply reply;
  std::get<Route>(decision).handler(r, reply);
  EXPECT_EQ(reply.body, "/terminal") << "a request taken before the gate closed is served";
}

}  // namespace
}  // namespace dravok::http
