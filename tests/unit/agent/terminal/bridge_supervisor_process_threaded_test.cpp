// The supervisor with the system's own process calls and a real child (tests/bridge_child), run
// natively and under Wine: starting, reusing, restarting and stopping children, and one exchange
// at a time on the pipe.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <filesystem>
#include <thread>

#include "agent/http/serving/server.h"
#include "agent/terminal/bridge_supervisor.h"
#include "agent/terminal/line_reader.h"
#include "common/files/platform.h"
#include "common/json/json_codec.h"
#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/agent/terminal/process_probe.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::terminal {
namespace {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::processRuns;
using testing::ScratchDir;

#ifdef _WIN32
constexpr const char* kChildName = "bridge_child.exe";
#else
constexpr const char* kChildName = "bridge_child";
#endif

class BridgeProcess : public ::testing::Test {
 protected:
  BridgeProcess() {
    const fs::path built = fsPath(executablePath()).parent_path() / kChildName;
    // A copy in a folder whose name needs quoting on a Windows command line.
    exe = utf8Path(dir / kChildName);
    fs::copy_file(built, dir / kChildName);
    BridgeSupervisorOptions options;
    options.exe = exe;
    options.clock = &clock;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    proc = std::make_unique<BridgeSupervisor>(std::move(options));
  }
  ~BridgeProcess() override { proc.reset(); }

  bj::object request(const char* mode, bj::object more = {}) {
    more["mode"] = mode;
    more["dir"] = dir.str();
    return more;
  }
  static long pidOf(const bj::object& reply) {
    return static_cast<long>(reply.at("pid").to_number<double>());
  }

  ScratchDir dir;
  std::string exe;
  testing::FakeClock clock;
  std::vector<std::string> logs;
  std::unique_ptr<BridgeSupervisor> proc;
};

TEST_F(BridgeProcess, FirstCallStartsTheChildWithServisAndLaterCallsReuseIt) {
  auto first = proc->call(request("echo", {{"amount", 12.50}, {"name", "Çay"}}), 30s);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->at("args"), (bj::array{"servis"}));
  EXPECT_EQ(first->at("name"), "Çay");
  EXPECT_EQ(first->at("amount"), 12.5);
  auto second = proc->call(request("echo"), 30s);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(pidOf(*second), pidOf(*first));
  EXPECT_TRUE(processRuns(pidOf(*first)));

  proc->stop();
  EXPECT_FALSE(processRuns(pidOf(*first)));
  // It ended by itself once its input closed: the polite stop.
  EXPECT_TRUE(fs::exists(dir / ("closed-" + std::to_string(pidOf(*first)))));
}

TEST_F(BridgeProcess, RestartGetsExactlyOneFreshChildAfterThePause) {
  auto once = proc->call(request("restart-once"), 30s);
  ASSERT_TRUE(once) << once.error().message;
  const long restarted = std::stol(ScratchDir::read(dir / "restarted"));
  EXPECT_NE(pidOf(*once), restarted);
  EXPECT_FALSE(processRuns(restarted));
  EXPECT_FALSE(once->contains("restart"));
  EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{1500ms});
  EXPECT_EQ(logs,
            std::vector<std::string>{
                "yazarkasa bağlantısı kurulamadı (bağlantı yok); köprü yeniden başlatılıyor"});

  // A child that asks again: its reply is the result, without "restart", and it is gone.
  clock.sleeps.clear();
  auto twice = proc->call(request("restart"), 30s);
  ASSERT_TRUE(twice) << twice.error().message;
  EXPECT_EQ(
      encodeJson(bj::object{{"message", twice->at("message")}, {"status", twice->at("status")}}),
      R"({"message":"bağlantı yok","status":"error"})");
  EXPECT_FALSE(twice->contains("restart"));
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_FALSE(processRuns(pidOf(*twice)));
}

TEST_F(BridgeProcess, RestartAsTextOrNumberIsAnOrdinaryReply) {
  for (const char* mode : {"restart-text", "restart-number"}) {
    auto reply = proc->call(request(mode), 30s);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_TRUE(reply->contains("restart")) << mode;
    EXPECT_TRUE(processRuns(pidOf(*reply))) << mode;
  }
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(logs.empty());
}

TEST_F(BridgeProcess, UnreadableReplyEndsTheChild) {
  // Whatever that child writes later can never be taken for the next request's reply.
  auto before = proc->call(request("echo"), 30s);
  ASSERT_TRUE(before) << before.error().message;
  auto hello = proc->call(request("hello"), 30s);
  ASSERT_FALSE(hello);
  EXPECT_EQ(hello.error().message, "köprü yanıtı okunamadı: hello");
  EXPECT_FALSE(processRuns(pidOf(*before)));
  auto after = proc->call(request("echo"), 30s);
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_NE(pidOf(*after), pidOf(*before));
}

TEST_F(BridgeProcess, TheChildHoldsOnlyItsOwnStandardHandles) {
  // The agent's server with its listening socket and one open connection, and a pipe that
  // anything careless could hand on: none of them may reach the bridge, or the port and the
  // connection would outlive the agent in an orphaned bridge.
  auto bound = http::serving::Server::bind("127.0.0.1", 0);
  ASSERT_TRUE(bound) << bound.error().message;
  std::unique_ptr<http::serving::Server> server = std::move(*bound);
  const unsigned short port = server->port();
  std::thread serving(
      [&] { (void)server->serve(http::everyRequestTo([](http::Request&, http::Reply&) {})); });
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket client(ioc);
  client.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::asio::write(client, boost::asio::buffer(std::string("GET / HTTP/1.1\r\n")));
  const testing::InheritablePipe pipe("dravok-isaret");

  auto reply = proc->call(request("handles", {{"port", port}, {"marker", "dravok-isaret"}}), 30s);
  // The child goes first: one that did inherit the server's sockets would keep them alive.
  proc->stop();
  server->stop();
  serving.join();
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->at("held"), bj::array{}) << encodeJson(*reply);
}

TEST_F(BridgeProcess, ChildThatNeverAnswersIsStoppedAtTheTimeLimit) {
  for (const char* mode : {"silent", "stubborn"}) {
    auto echo = proc->call(request("echo"), 30s);
    ASSERT_TRUE(echo) << echo.error().message;
    const long pid = pidOf(*echo);
    auto result = proc->call(request(mode), 300ms);
    ASSERT_FALSE(result) << mode;
    EXPECT_EQ(result.error().message,
              "yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak");
    EXPECT_FALSE(processRuns(pid)) << mode;
    // The silent child ended by itself when its input closed; the stubborn one was killed.
    EXPECT_EQ(fs::exists(dir / ("closed-" + std::to_string(pid))), std::string(mode) == "silent")
        << mode;
  }
}

TEST_F(BridgeProcess, ChildThatEndsWithoutAnswerIsReported) {
  auto echo = proc->call(request("echo"), 30s);
  ASSERT_TRUE(echo) << echo.error().message;
  auto result = proc->call(request("exit"), 30s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "köprü yanıt vermedi: köprü programı kapandı");
  auto next = proc->call(request("echo"), 30s);
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_NE(pidOf(*next), pidOf(*echo));
}

TEST_F(BridgeProcess, MissingExecutableGivesTheStartError) {
  BridgeSupervisor missing({.exe = utf8Path(dir / "yok" / kChildName), .clock = &clock});
  auto result = missing.call(request("echo"), 30s);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_EQ(result.error().message.find("köprü"), std::string::npos) << result.error().message;
}

TEST_F(BridgeProcess, ConcurrentCallsNeverInterleaveOnThePipe) {
  // Each line is far larger than a pipe's buffer, and the child takes its time with each, so
  // unguarded writers would mix their bytes; the child answers a mixed line with "bad_line".
  constexpr int kCallers = 4;
  std::vector<std::thread> callers;
  std::vector<std::string> outcomes(kCallers);
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      const std::string payload(300000, static_cast<char>('a' + i));
      auto reply = proc->call(request("slow", {{"ms", 50.0}, {"payload", payload}}), 60s);
      if (!reply) {
        outcomes[i] = reply.error().message;
      } else if (!reply->contains("payload")) {
        outcomes[i] = encodeJson(*reply).substr(0, 200);
      } else {
        outcomes[i] = reply->at("payload").as_string() == payload ? "own" : "foreign";
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(outcomes, std::vector<std::string>(kCallers, "own"));
}

TEST_F(BridgeProcess, ArgumentsArriveAsGiven) {
  const std::vector<std::string> args{"servis", "iki kelime",   "tırnak\"içinde",
                                      "son\\",  "ters\\\"eğik", ""};
  auto child = systemLauncher().start(exe, args);
  ASSERT_TRUE(child) << child.error().message;
  ASSERT_TRUE((*child)->write("{}\n"));
  LineReader reader(*child);
  auto line = reader.readLine();
  ASSERT_TRUE(line) << line.error().message;
  bj::array expected;
  for (const auto& a : args) expected.emplace_back(a);
  EXPECT_EQ(bj::parse(*line).at("args"), expected);
  (*child)->closeInput();
  EXPECT_TRUE((*child)->waitExit(30s));
}

}  // namespace
}  // namespace dravok::terminal
