#include "agent/instance/instance_control.h"

#include <gtest/gtest.h>

#include "agent/http/serving/server.h"
#include "tests/unit/agent/install/fakes.h"
#include "tests/unit/agent/instance/local_agent.h"

namespace dravok::instance {
namespace {

using namespace std::chrono_literals;
using dravok::testing::FakeClock;
using install::testing::FakeProcesses;
using install::testing::ProcessCall;
using testing::LocalAgent;

// Short HTTP limits keep the tests that wait for a silent peer quick; the waits for the port
// run on the fake clock.
InstanceLimits testLimits() {
  InstanceLimits l;
  l.version = 300ms;
  l.quit = 300ms;
  return l;
}

struct Fixture {
  FakeProcesses processes;
  FakeClock clock;
  // Time slept on the fake clock when the first taskkill ran; -1 while none has.
  std::chrono::milliseconds sleptBeforeKill{-1};
  std::function<void(int count)> afterTool;

  Fixture() {
    processes.onTool = [this](int count) {
      if (sleptBeforeKill.count() < 0) sleptBeforeKill = clock.slept();
      if (afterTool) afterTool(count);
    };
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  InstanceControl control(unsigned short port) {
    return InstanceControl(processes, clock, AgentAddress{"127.0.0.1", port}, testLimits());
  }
};

std::vector<install::testing::ProcessCall> taskkills(std::uint32_t pid) {
  const std::string self = "PID ne " + std::to_string(pid);
  return {{"tool", "taskkill", {"/F", "/FI", self, "/IM", "talvoren-nimbrel.exe"}},
          {"tool", "taskkill", {"/F", "/FI", self, "/IM", "dravok.exe"}}};
}

LocalAgent::Answer reply(const std::string& raw) {
  return {raw, false, false};
}

TEST(RunningVersion, ReadsTheVersionOfAnyReplyAndQuestionMarkWhenThereIsNone) {
  struct Case {
    const char* what;
    std::string raw;
    std::string expected;
  };
  const Case cases[] = {
      {"agent", LocalAgent::jsonReply(R"({"name":"Talvoren Nimbrel","ok":true,"version":"2.4.1"})"),
       "2.4.1"},
      {"key in other case", LocalAgent::jsonReply(R"({"Version":"2.1.0"})"), "2.1.0"},
      {"status not looked at", LocalAgent::jsonReply(R"({"version":"1.6.0"})", 403), "1.6.0"},
      {"no version", LocalAgent::jsonReply(R"({"ok":true})"), "?"},
      {"empty version", LocalAgent::jsonReply(R"({"version":""})"), "?"},
      {"version not text", LocalAgent::jsonReply(R"({"version":170})"), "?"},
      {"not JSON", LocalAgent::jsonReply("<html>merhaba</html>"), "?"},
      {"JSON but no object", LocalAgent::jsonReply("[\"2.4.1\"]"), "?"},
      {"empty body", LocalAgent::jsonReply(""), "?"},
      {"not HTTP at all", "SSH-2.0-OpenSSH\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    LocalAgent agent([&](const LocalAgent::Seen&) { return reply(c.raw); });
    Fixture f;
    EXPECT_EQ(f.control(agent.port()).runningVersion(), c.expected) << c.what;
    const auto seen = agent.seen();
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/ping");
    EXPECT_FALSE(seen[0].hasOrigin) << "an Origin header would meet the agent's origin guard";
  }
}

TEST(RunningVersion, EmptyWhenNothingListensOrNothingAnswersInTime) {
  Fixture f;
  EXPECT_EQ(f.control(testing::unusedPort()).runningVersion(), "");

  LocalAgent silent([](const LocalAgent::Seen&) { return LocalAgent::Answer{}; });
  EXPECT_EQ(f.control(silent.port()).runningVersion(), "");

  LocalAgent hangsUp([](const LocalAgent::Seen&) { return LocalAgent::Answer{{}, false, true}; });
  EXPECT_EQ(f.control(hangsUp.port()).runningVersion(), "");
}

TEST(PortFree, UsesTheAgentsExclusiveBind) {
  auto server = http::serving::Server::bind("127.0.0.1", 0);
  ASSERT_TRUE(server.ok());
  const unsigned short port = (*server)->port();
  Fixture f;
  EXPECT_FALSE(f.control(port).portFree());
  server = Error{"closed"};
  EXPECT_TRUE(f.control(port).portFree());
  EXPECT_TRUE(f.control(port).portFree()) << "the probe must not keep the port";
}

const std::string kQuitReply = LocalAgent::jsonReply(R"({"ok":true,"version":"2.4.1"})");

TEST(StopRunning, NothingListeningIsStoppedAtOnce) {
  Fixture f;
  EXPECT_TRUE(f.control(testing::unusedPort()).stopRunning());
  EXPECT_TRUE(f.clock.sleeps.empty());
  EXPECT_TRUE(f.processes.calls.empty());
}

TEST(StopRunning, AgentThatQuitsAndLeavesThePortIsNotForced) {
  LocalAgent agent([](const LocalAgent::Seen&) { return LocalAgent::Answer{kQuitReply, true}; });
  Fixture f;
  EXPECT_TRUE(f.control(agent.port()).stopRunning());
  EXPECT_TRUE(f.processes.calls.empty());
  const auto seen = agent.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/quit");
  EXPECT_EQ(seen[0].contentType, "application/json");
  EXPECT_EQ(seen[0].body, "{}");
  EXPECT_FALSE(seen[0].hasOrigin);
}

TEST(StopRunning, PortIsWatchedEvery200msUntilTheAgentHasLeft) {
  LocalAgent agent([](const LocalAgent::Seen&) { return reply(kQuitReply); });
  Fixture f;
  f.clock.onSleep = [&](int count) {
    if (count == 3) agent.freePort();
  };
  EXPECT_TRUE(f.control(agent.port()).stopRunning());
  EXPECT_EQ(f.clock.sleeps, std::vector<std::chrono::milliseconds>(3, 200ms));
  EXPECT_TRUE(f.processes.calls.empty());
}

TEST(StopRunning, AgentThatAnswersButStaysIsForcedAfterFourSecondsThenWaitedForFive) {
  LocalAgent agent([](const LocalAgent::Seen&) { return reply(kQuitReply); });
  Fixture f;
  EXPECT_FALSE(f.control(agent.port()).stopRunning());
  EXPECT_EQ(f.sleptBeforeKill, 4000ms);
  EXPECT_EQ(f.clock.slept(), 9000ms);
  EXPECT_EQ(f.clock.sleeps, std::vector<std::chrono::milliseconds>(45, 200ms));
  EXPECT_EQ(f.processes.calls, taskkills(4242));
}

TEST(StopRunning, NoReplyMeansForceAtOnceWithoutTheFourSecondWait) {
  const LocalAgent::Answer noReplies[] = {LocalAgent::Answer{},
                                          LocalAgent::Answer{{}, false, true}};
  for (const auto& answer : noReplies) {
    LocalAgent peer([&](const LocalAgent::Seen&) { return answer; });
    Fixture f;
    EXPECT_FALSE(f.control(peer.port()).stopRunning());
    EXPECT_EQ(f.sleptBeforeKill, 0ms);
    EXPECT_EQ(f.clock.slept(), 5000ms);
    EXPECT_EQ(f.processes.calls, taskkills(4242));
  }
}

TEST(StopRunning, ForcedEndThatFreesThePortCountsAsStopped) {
  LocalAgent agent([](const LocalAgent::Seen&) { return LocalAgent::Answer{{}, false, true}; });
  Fixture f;
  f.processes.pid = 77;
  f.afterTool = [&](int count) {
    if (count == 2) agent.freePort();
  };
  EXPECT_TRUE(f.control(agent.port()).stopRunning());
  EXPECT_EQ(f.processes.calls, taskkills(77));
  EXPECT_EQ(f.clock.slept(), 0ms);
}

TEST(KillOtherAgents, EndsBothImageNamesButNeverTheCallingProcess) {
  Fixture f;
  f.processes.pid = 31337;
  f.control(testing::unusedPort()).killOtherAgents();
  EXPECT_EQ(f.processes.calls,
            (std::vector<install::testing::ProcessCall>{
                {"tool", "taskkill", {"/F", "/FI", "PID ne 31337", "/IM", "talvoren-nimbrel.exe"}},
                {"tool", "taskkill", {"/F", "/FI", "PID ne 31337", "/IM", "dravok.exe"}}}));
}

TEST(EnsureAgentRunning, StartsASilentAgentOnlyWhenNoneAnswers) {
  const std::string self = install::testing::TempDir().sub("dravok.exe");
  {
    Fixture f;
    f.control(testing::unusedPort()).ensureAgentRunning(self);
    EXPECT_EQ(f.processes.calls,
              (std::vector<install::testing::ProcessCall>{{"start", self, {"--sessiz"}}}));
  }
  {
    Fixture f;
    f.control(testing::unusedPort()).ensureAgentRunning("");
    EXPECT_TRUE(f.processes.calls.empty()) << "no own path, no start";
  }
  for (const std::string body : {R"({"version":"2.4.1"})", "not json"}) {
    LocalAgent agent([&](const LocalAgent::Seen&) { return reply(LocalAgent::jsonReply(body)); });
    Fixture f;
    f.control(agent.port()).ensureAgentRunning(self);
    EXPECT_TRUE(f.processes.calls.empty()) << body;
  }
}

}  // namespace
}  // namespace dravok::instance
