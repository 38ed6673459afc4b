// Serving that a switch pauses, the port free meanwhile, and resumes on a listener bound anew;
// and a reply that says when it has gone out.
#include "agent/main/serving_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent/instance/agent_client.h"
#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/common/eventually.h"

namespace dravok {
namespace {

using namespace std::chrono_literals;

Result<instance::AgentAnswer> get(unsigned short port, const std::string& target) {
  return instance::callAgent({"127.0.0.1", port}, {"GET", target, "", ""}, 5s);
}

TEST(ServingLoop, PausedThePortIsFreeAndResumedTheSameFrontServesAgain) {
  auto bound = http::serving::Server::bind("127.0.0.1", 0);
  ASSERT_TRUE(bound);
  const unsigned short port = (*bound)->port();
  std::atomic<int> sent{0};
  const http::HeadPhase front = http::everyRequestTo([&](http::Request&, http::Reply& reply) {
    reply.body = "var";
    reply.afterSent = [&] { ++sent; };
  });
  ServingLoop loop(std::move(*bound), "127.0.0.1", port);
  std::string ended;
  std::thread serving([&] { ended = loop.run(front, {}).message; });

  auto answer = get(port, "/ping");
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->body, "var");
  EXPECT_TRUE(testing::eventually([&] { return sent == 1; })) << "told once it went out";

  loop.pause();
  // Free for another program, as for the new copy on trial.
  {
    auto other = http::serving::Server::bind("127.0.0.1", port);
    ASSERT_TRUE(other) << other.error().message;
  }
  EXPECT_FALSE(get(port, "/ping"));

  ASSERT_TRUE(loop.resume());
  answer = get(port, "/ping");
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->body, "var");

  loop.end();
  serving.join();
  EXPECT_EQ(ended, "sunucu durduruldu");
}

}  // namespace
}  // namespace dravok
