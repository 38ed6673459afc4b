// The supervisor against a scripted child: what is written, when a child is started and stopped,
// and every way an exchange can end.

#include "agent/terminal/bridge_supervisor.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/json/json_codec.h"
#include "tests/unit/agent/terminal/fake_child.h"
#include "tests/unit/common/eventually.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::terminal {
namespace {

namespace bj = boost::json;
using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeAnswer;
using testing::FakeLauncher;

// Runs a BridgeSupervisor against scripted children and checks what it does to them. A request
// passes from call to the child's write, where the script picks an answer that read hands back.
// The launcher puts starts, writes, closes, waits and kills into one ordered list, so most checks
// compare that list, the number of starts, the pauses and the log. Pauses are noted by a fake
// clock, while reply deadlines come from the real steady clock. Tests build the supervisor with
// make, then arm failures or set launcher flags before the child they concern is started.
constexpr const char* kExe = "pos-kopru";

FakeAnswer answer(std::string line) {
  return FakeAnswer{std::move(line)};
}

// Shared setup. The clock and the log lines belong to the fixture and not to one supervisor, so a
// test that calls make in a loop has to clear them itself wherever it compares them exactly.
class Supervisor : public ::testing::Test {
 protected:
  // A supervisor over a launcher whose children follow the script.
  BridgeSupervisor& make(testing::FakeScript script) {
    // A new launcher brings a new record: calls, armed failures, child numbers and the start count
    // begin again at zero with each make.
    launcher = std::make_unique<FakeLauncher>(std::move(script));
    BridgeSupervisorOptions options;
    options.exe = kExe;
    // The options take a bare pointer, so the fixture keeps the ownership and the launcher has to
    // stay in place while the supervisor may still start children.
    options.launcher = launcher.get();
    options.clock = &clock;
    // Log lines may arrive from the warmer's thread and the vector has no lock, so tests with a
    // warmer read it after warming() has turned false.
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    proc = std::make_unique<BridgeSupervisor>(std::move(options));
    return *proc;
  }

  std::unique_ptr<FakeLauncher> launcher;
  std::unique_ptr<BridgeSupervisor> proc;
  testing::FakeClock clock;
  std::vector<std::string> logs;
};

TEST_F(Supervisor, FirstCallStartsWithServisAndLaterCallsReuseTheChild) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  // Keys sorted, compact, numbers in their shortest form, one line feed.
  const bj::object request{{"port", 41200.0}, {"amount", 12.50}, {"action", "test"}, {"ip", "<&>"}};
  // The request's keys are deliberately out of order, and its values cover both number shortening
  // (41200.0 becomes 41200, 12.50 becomes 12.5) and the escaping of <, & and >.
  auto first = bridge.call(request, 1s);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, (bj::object{{"status", "paid"}}));
  ASSERT_TRUE(bridge.call(bj::object{}, 1s));
  const std::string line =
      R"({"action":"test","amount":12.5,"ip":"\u003c\u0026\u003e","port":41200})";
  // One start followed by two writes to child 0 shows that the child outlives its first exchange.
  // An empty request is still written, as {} and a line feed.
  EXPECT_EQ(launcher->calls(),
            (std::vector<std::string>{"start pos-kopru servis", "write#0 " + line + "\n",
                                      "write#0 {}\n"}));
}

TEST_F(Supervisor, StopAsksPolitelyAndKillsOnlyAChildThatStays) {
  for (const bool endsOnClose : {true, false}) {
    auto& bridge = make([](int, const std::string&) { return answer("{}\n"); });
    // The launcher hands this flag to a child when it starts, so it has to be set before the first
    // call; a later change would not touch a running child.
    launcher->endsOnClose = endsOnClose;
    bridge.stop();  // nothing runs yet: nothing to do
    ASSERT_TRUE(bridge.call({}, 1s));
    bridge.stop();
    // The second stop finds no child left and must add nothing to the list.
    bridge.stop();
    std::vector<std::string> expected{"start pos-kopru servis", "write#0 {}\n", "closeInput#0",
                                      "waitExit#0 3000"};
    // A child that ignores the closed input still runs when waitExit returns, and only then is
    // kill expected. The fake returns at once, so the 3000 ms limit is recorded but not waited
    // out.
    if (!endsOnClose) expected.push_back("kill#0");
    EXPECT_EQ(launcher->calls(), expected) << endsOnClose;
  }
}

// Table of single calls. Besides the reply or error, each row fixes how many children were started
// and whether the last one is still open afterwards, because a child whose output can't be relied
// on must not serve the next call.
TEST_F(Supervisor, EveryWayAnExchangeEnds) {
  struct Case {
    const char* what;
    std::function<FakeAnswer(int child)> script;
    std::chrono::milliseconds timeout;
    // When this is set, reply is not looked at; the failing rows leave it empty.
    std::optional<std::string> error;  // else the reply below
    std::string reply;
    int starts;
    bool childKept;
    int failedWrites = 0;  // how many writes fail, from the first; -1 for every one
  };
  const Case cases[] = {
      {"white space around the object",
       [](int) { return answer(" \t{\"a\":1.50}\r\n"); },
       1s,
       {},
       R"({"a":1.5})",
       1,
       true},
      {"a word", [](int) { return answer("hello\n"); }, 1s, "köprü yanıtı okunamadı: hello", "", 1,
       false},
      {"a list", [](int) { return answer(" [1]\n"); }, 1s, "köprü yanıtı okunamadı: [1]", "", 1,
       false},
      {"text after the object", [](int) { return answer("{} {}\n"); }, 1s,
       "köprü yanıtı okunamadı: {} {}", "", 1, false},
      {"an empty line", [](int) { return answer("\n"); }, 1s, "köprü yanıtı okunamadı: ", "", 1,
       false},
      {"output ends",
       [](int) {
         // No bytes and a closed output: the child's read returns 0, which the supervisor reports
         // as the bridge having closed.
         return FakeAnswer{std::nullopt, true};
       },
       1s, "köprü yanıt vermedi: köprü programı kapandı", "", 1, false},
      {"output ends inside a line",
       [](int) {
         // The read first yields the half line and then 0. Without a line feed there is no reply,
         // so the error is the same as for no output at all, and the fragment doesn't appear in
         // it.
         return FakeAnswer{"{\"a\":", true};
       },
       1s, "köprü yanıt vermedi: köprü programı kapandı", "", 1, false},
      {"no answer", [](int) { return FakeAnswer{}; }, 30ms,
       "yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak", "", 1, false},
      {"two failed writes", [](int) { return answer("{}\n"); }, 1s, "köprü başlatılamadı", "", 2,
       false, -1},
      {"one failed write", [](int) { return answer("{}\n"); }, 1s, {}, "{}", 2, true, 1},
      {"restart as text",
       [](int) {
         // Only the boolean true asks for a restart. The text "true" is ordinary reply data: it is
         // returned whole, key included, and the child is kept.
         return answer(R"({"restart":"true"})"
                       "\n");
       },
       1s,
       {},
       R"({"restart":"true"})",
       1,
       true},
      {"restart as a number",
       [](int) {
         // The number 1 does not count as true either, so there is one start and no pause.
         return answer(R"({"restart":1})"
                       "\n");
       },
       1s,
       {},
       R"({"restart":1})",
       1,
       true},
      {"restart false",
       [](int) {
         // A false restart is passed on to the caller unchanged; the key is not stripped from the
         // reply.
         return answer(R"({"restart":false})"
                       "\n");
       },
       1s,
       {},
       R"({"restart":false})",
       1,
       true},
  };
  for (const Case& c : cases) {
    auto& bridge = make([&c](int child, const std::string&) { return c.script(child); });
    const Error broken{"The pipe is being closed."};
    // With -1, every write from the first fails, so the loop below runs zero times. Child 0 and
    // its replacement, child 1, both fail, which gives two starts and the supervisor's own message
    // instead of the pipe error.
    if (c.failedWrites < 0) launcher->failures.failFrom("write", 1, broken);
    // With 1, only the first write fails. Writes are counted over all children of the launcher, so
    // the retry on child 1 is write 2 and succeeds.
    for (int k = 1; k <= c.failedWrites; ++k) launcher->failures.fail("write", k, broken);
    auto result = bridge.call({}, c.timeout);
    if (c.error) {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().message, *c.error) << c.what;
    } else {
      ASSERT_TRUE(result) << c.what << ": " << result.error().message;
      EXPECT_EQ(encodeJson(*result), c.reply) << c.what;
    }
    EXPECT_EQ(launcher->started, c.starts) << c.what;
    const auto calls = launcher->calls();
    // Children are numbered from 0, so after two starts the last one is child 1 and its closing
    // reads closeInput#1.
    const std::string last = "closeInput#" + std::to_string(c.starts - 1);
    // A kept child has had no closeInput; a discarded one has had exactly one.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), last), c.childKept ? 0 : 1) << c.what;
    // Even the rows that retry after a failed write do so without a pause and without a log line;
    // those belong to the restart reply.
    EXPECT_TRUE(clock.sleeps.empty()) << c.what;
    EXPECT_TRUE(logs.empty()) << c.what;
  }
}

TEST_F(Supervisor, AfterCloseNothingReachesTheBridge) {
  auto& bridge = make([](int, const std::string&) { return answer("{}\n"); });
  ASSERT_TRUE(bridge.call({}, 1s));
  bridge.close();
  const auto refused = bridge.call({}, 1s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kBridgeClosing);
  EXPECT_EQ(refused.error().kind, CallError::Kind::refused);
  // A stop after close must be harmless: the expected list below holds a single closeInput and
  // waitExit, both from close.
  bridge.stop();
  EXPECT_EQ(launcher->started, 1) << "no child after the close";
  EXPECT_EQ(launcher->calls(), (std::vector<std::string>{"start pos-kopru servis", "write#0 {}\n",
                                                         "closeInput#0", "waitExit#0 3000"}));
}

TEST_F(Supervisor, CallsQueuedBehindARunningOneAreRefusedOnceCloseBegins) {
  // The first child never answers; its call holds the lock until its time limit.
  auto& bridge = make([](int, const std::string&) { return FakeAnswer{}; });
  // The silent child keeps this call busy for its full 400 ms, which leaves time to queue a second
  // call and begin the close.
  std::thread running([&] { (void)bridge.call({}, 400ms); });
  while (launcher->started == 0) std::this_thread::sleep_for(1ms);
  // Filled in by the waiting thread and read only after its join, so it needs no lock.
  std::optional<CallResult> queued;
  std::thread waiting([&] { queued.emplace(bridge.call({}, 1s)); });
  // Gives the second call time to queue while the first still has about 350 ms to run. Were the
  // thread slower, its call would begin after the close and be refused as well, so the outcome
  // doesn't hang on this wait.
  std::this_thread::sleep_for(50ms);
  bridge.close();
  running.join();
  waiting.join();
  ASSERT_FALSE(*queued);
  EXPECT_EQ(queued->error().message, kBridgeClosing);
  // The queued call got its turn after the close had begun and must not have started a replacement
  // for the child that timed out.
  EXPECT_EQ(launcher->started, 1);
}

TEST_F(Supervisor, ACallWhoseTurnComesTooLateForItsReplyIsRefused) {
  auto& bridge = make([](int, const std::string&) { return FakeAnswer{}; });
  std::thread running([&] { (void)bridge.call({}, 400ms); });
  while (launcher->started == 0) std::this_thread::sleep_for(1ms);
  // Its reply is due 100 ms after its turn could still begin with time to spare.
  const auto replyBy =
      std::chrono::steady_clock::now() + 50ms + BridgeSupervisor::kReplyMargin + 100ms;
  // A call needs its own limit plus the margin before replyBy, so this one could begin at most
  // about 100 ms from now. The running call holds the turn for up to 400 ms, so the turn comes too
  // late.
  const auto late = bridge.call({}, 50ms, replyBy);
  running.join();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, kStartTooLate);
  EXPECT_EQ(launcher->started, 1) << "the late call started no child and wrote nothing";
  // With time enough, the same call runs.
  const auto inTime = bridge.call({}, 50ms, std::chrono::steady_clock::now() + 1h);
  // Failure is expected here too, since the script never answers. What matters is the message:
  // running into the time limit shows that the call got past the check for a late start.
  ASSERT_FALSE(inTime);
  EXPECT_EQ(inTime.error().message,
            "yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak");
}

// The first answer comes at once and leaves about 1.5 s plus the margin. A second attempt needs 1
// s plus the margin, which would fit if it began right away, but not after the 1.5 s restart
// pause. The pause therefore has to be part of the sum.
TEST_F(Supervisor, NoSecondAttemptThatWouldEndTooLate) {
  auto& bridge = make([](int, const std::string&) {
    return answer(R"({"message":"bağlantı yok","restart":true,"status":"error"})"
                  "\n");
  });
  const auto replyBy =
      std::chrono::steady_clock::now() + 1s + BridgeSupervisor::kReplyMargin + 500ms;
  const auto reply = bridge.call({}, 1s, replyBy);
  ASSERT_TRUE(reply) << reply.error().message;
  // The caller gets the first reply with the restart key removed, as that key is meant for the
  // supervisor.
  EXPECT_EQ(*reply, (bj::object{{"message", "bağlantı yok"}, {"status", "error"}}));
  EXPECT_EQ(launcher->started, 1);
  // The decision falls before the pause, so no time is spent on an attempt that won't be made.
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(logs, (std::vector<std::string>{
                      "yazarkasa bağlantısı kurulamadı (bağlantı yok); ikinci deneme zamanında "
                      "yanıtlanamayacağı için yapılmadı"}));
}

TEST_F(Supervisor, StartErrorIsReturnedUnchangedWithoutASecondTry) {
  auto& bridge = make([](int, const std::string&) { return answer("{}\n"); });
  launcher->failures.failFrom("start", 1, Error{"The system cannot find the file specified."});
  auto result = bridge.call({}, 1s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "The system cannot find the file specified.");
  // The launcher records a start before it checks for an armed failure, so a second try would show
  // up here as a second entry, although started counts only children that came up.
  EXPECT_EQ(launcher->calls(), std::vector<std::string>{"start pos-kopru servis"});
}

// A restart reply leads to closing the child, a pause, a fresh child and the same request written
// again, once at most.
TEST_F(Supervisor, RestartGetsOneMoreAttemptWithAFreshChild) {
  struct Case {
    const char* what;
    std::string second;  // the second child's answer
    std::string result;
    std::string logged;
  };
  const std::string restart =
      R"({"message":"Cihaza bağlanılamadı","restart":true,"status":"error"})";
  const Case cases[] = {
      {"second answers", R"({"status":"paid"})", R"({"status":"paid"})", "Cihaza bağlanılamadı"},
      {"second asks again", restart, R"({"message":"Cihaza bağlanılamadı","status":"error"})",
       "Cihaza bağlanılamadı"},
  };
  for (const Case& c : cases) {
    auto& bridge = make([&](int child, const std::string&) {
      // Child 0 asks for the restart and then ends; child 1 gives the row's answer and stays
      // alive.
      return FakeAnswer{(child == 0 ? restart : c.second) + "\n", child == 0};
    });
    auto result = bridge.call(bj::object{{"action", "sale"}}, 1s);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(encodeJson(*result), c.result) << c.what;
    // Exactly one pause, noted by the fake clock, even when the second child asks for a restart as
    // well.
    EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{1500ms}) << c.what;
    EXPECT_EQ(logs, std::vector<std::string>{"yazarkasa bağlantısı kurulamadı (" + c.logged +
                                             "); köprü yeniden başlatılıyor"})
        << c.what;
    std::vector<std::string> expected{"start pos-kopru servis", "write#0 {\"action\":\"sale\"}\n",
                                      "closeInput#0",           "waitExit#0 3000",
                                      "start pos-kopru servis", "write#1 {\"action\":\"sale\"}\n"};
    // A second restart request still costs child 1 its life, but no third child is started and the
    // reply goes back without the restart key.
    if (c.second == restart) {
      expected.insert(expected.end(), {"closeInput#1", "waitExit#1 3000"});
    }
    EXPECT_EQ(launcher->calls(), expected) << c.what;
    clock.sleeps.clear();
    logs.clear();
  }
}

TEST_F(Supervisor, RestartMessageIsLoggedAsItCame) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"restart":true})", "<nil>"},
      {R"({"restart":true,"message":null})", "<nil>"},
      {R"({"restart":true,"message":7})", "7"},
  };
  for (const auto& [reply, logged] : cases) {
    const std::string line = reply + "\n";
    auto& bridge = make([line](int, const std::string&) { return answer(line); });
    // The script gives the same restart reply to the second child too, so the call ends with that
    // reply after one retry and still counts as a success.
    ASSERT_TRUE(bridge.call({}, 1s));
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.front(),
              "yazarkasa bağlantısı kurulamadı (" + logged + "); köprü yeniden başlatılıyor");
    logs.clear();
  }
}

TEST_F(Supervisor, AChildThatStaysAfterItsInputClosedIsKilled) {
  auto& bridge = make([](int, const std::string&) { return FakeAnswer{}; });
  // Has to be set before the call starts the child. Its input is then closed after the 10 ms
  // limit, it stays, and kill must follow the wait.
  launcher->endsOnClose = false;
  auto result = bridge.call({}, 10ms);
  ASSERT_FALSE(result);
  EXPECT_EQ(launcher->calls(),
            (std::vector<std::string>{"start pos-kopru servis", "write#0 {}\n", "closeInput#0",
                                      "waitExit#0 3000", "kill#0"}));
}

// Waits, a real ten seconds at most, until `n` children have been started.
bool startedWithin(FakeLauncher& launcher, int n) {
  // Counts children that came up, not attempts: a start that fails as armed leaves started
  // unchanged.
  return eventually([&] { return launcher.started >= n; });
}

TEST_F(Supervisor, KeptWarmABridgeWaitsBeforeTheFirstCallAndServesIt) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));
  // Started and told nothing: an idle bridge does nothing at the register.
  EXPECT_EQ(launcher->calls(), (std::vector<std::string>{"start pos-kopru servis"}));
  // The request goes to the child that is already waiting, so the list gains a write but no second
  // start.
  ASSERT_TRUE(bridge.call(bj::object{{"action", "sale"}}, 1s));
  EXPECT_EQ(launcher->calls(), (std::vector<std::string>{"start pos-kopru servis",
                                                         "write#0 {\"action\":\"sale\"}\n"}));
}

TEST_F(Supervisor, KeptWarmItHoldsNoThreadWhileNothingIsDue) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));
  const auto idle = [&] { return eventually([&] { return !bridge.warming(); }); };
  // Waiting for idle also matters for child(n): the launcher raises started before it stores the
  // child, so the count alone doesn't show that the child can be fetched.
  EXPECT_TRUE(idle());
  // A bridge that ends (after a while: no pause) calls a warmer up again, and it ends once the
  // fresh one runs.
  clock.advance(BridgeSupervisor::kShortLife);
  launcher->child(0)->crash();
  ASSERT_TRUE(startedWithin(*launcher, 2));
  EXPECT_TRUE(idle());
  // This child is stopped right after its start, yet its replacement comes without a pause: a
  // requested stop is not treated as a short life.
  bridge.stop();
  ASSERT_TRUE(startedWithin(*launcher, 3));
  EXPECT_TRUE(idle());
  bridge.close();
  EXPECT_FALSE(bridge.warming());
  EXPECT_EQ(launcher->started, 3);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);
}

TEST_F(Supervisor, AWarmStartThatFailedIsTriedAgain) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  launcher->failures.fail("start", 1, Error{"Sistem meşgul."});
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));  // the second try, after the pause
  ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
  // The pause after the first failed start. The fake clock only notes it, so the test doesn't wait
  // two real seconds.
  EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{2s});
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], "pos köprüsü önceden başlatılamadı: Sistem meşgul.");
}

TEST_F(Supervisor, AWarmStartThatKeepsFailingIsTriedEverLater) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  launcher->failures.fail("start", 1, Error{"Geçerli bir Win32 uygulaması değil."});
  launcher->failures.fail("start", 2, Error{"Geçerli bir Win32 uygulaması değil."});
  launcher->failures.fail("start", 3, Error{"Geçerli bir Win32 uygulaması değil."});
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));  // the fourth try
  ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
  // The pause doubles with each failure in a row. Three failures give three pauses and three log
  // lines, and the fourth try succeeds.
  EXPECT_EQ(clock.sleeps, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s}));
  EXPECT_EQ(logs.size(), 3u) << ::testing::PrintToString(logs);
}

// The supervisor's log lines of bridges that ended soon after their start, as the pauses in
// seconds that they announce.
std::vector<int> announcedPauses(const std::vector<std::string>& logs) {
  static const std::string before = "POS köprüsü başladıktan hemen sonra kapandı; ";
  static const std::string after = " sn sonra yeniden başlatılacak";
  std::vector<int> pauses;
  for (const std::string& line : logs) {
    // Finding the prefix at position 0 is a starts-with test. Lines of other kinds are skipped,
    // which is why callers that want no others compare the log's size as well.
    if (line.rfind(before, 0) != 0 || !line.ends_with(after)) continue;
    // stoi stops at the first character that is no digit, so "16 sn sonra ..." gives 16.
    pauses.push_back(std::stoi(line.substr(before.size())));
  }
  return pauses;
}

TEST_F(Supervisor, BridgesThatEndAtOnceAreStartedAgainEverLaterUpToAMinuteEachEndLoggedOnce) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  launcher->endsAtOnce = true;
  // After the eighth pause the bridges live again, and the warmer has nothing more to do.
  clock.onSleep = [&](int count) {
    // Clearing the flag during the eighth pause lets the ninth child live: eight that ended at
    // once plus one that stays make nine starts.
    if (count == 8) launcher->endsAtOnce = false;
  };
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 9));
  ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
  EXPECT_EQ(launcher->started, 9);
  // Doubling from 2 s gives 32 s at the fifth pause; the sixth would be 64 s and is held at 60 s,
  // as are those after it.
  const std::vector<std::chrono::milliseconds> pauses{2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s};
  EXPECT_EQ(clock.sleeps, pauses);
  EXPECT_EQ(announcedPauses(logs), (std::vector<int>{2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_EQ(logs.size(), pauses.size()) << ::testing::PrintToString(logs);
}

// Children 0 and 1 end at once and child 2 lives for the row's time. At kShortLife exactly, child
// 3 starts without a pause, ends at once and costs 2 s, and child 4 stays: five starts. One
// millisecond less and the crash costs 8 s before child 3 stays: four starts.
TEST_F(Supervisor, ABridgeThatLivedLongEnoughStartsTheBackOffAfresh) {
  struct Case {
    std::chrono::milliseconds lived;  // how long the third bridge ran before it crashed
    std::vector<std::chrono::milliseconds> pauses;
    int starts;
  };
  const Case cases[] = {
      // Started again at once, and the next one that ends at once waits the first pause.
      {BridgeSupervisor::kShortLife, {2s, 4s, 2s}, 5},
      // Still a short life: the next pause is twice the last.
      {BridgeSupervisor::kShortLife - 1ms, {2s, 4s, 8s}, 4},
  };
  for (const Case& c : cases) {
    clock.sleeps.clear();
    logs.clear();
    auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
    // Lets children live again from the given pause on, counted from the start of the row.
    const auto live = [this](int afterPauses) {
      clock.onSleep = [this, afterPauses](int count) {
        if (count == afterPauses) launcher->endsAtOnce = false;
      };
    };
    launcher->endsAtOnce = true;
    live(2);
    bridge.keepWarm();
    ASSERT_TRUE(startedWithin(*launcher, 3));
    ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
    clock.advance(c.lived);
    // Both this and live(3) must be in place before the crash, because the warmer may start the
    // replacement as soon as child 2 ends.
    launcher->endsAtOnce = true;
    live(3);
    launcher->child(2)->crash();
    ASSERT_TRUE(startedWithin(*launcher, c.starts));
    ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
    EXPECT_EQ(launcher->started, c.starts) << c.lived.count();
    EXPECT_EQ(clock.sleeps, c.pauses) << c.lived.count();
    std::vector<int> announced;
    // Dividing one duration by another gives a plain number, so 2000 ms / 1 s is 2.
    for (auto p : c.pauses) announced.push_back(static_cast<int>(p / 1s));
    EXPECT_EQ(announcedPauses(logs), announced) << c.lived.count();
    // Ends the supervisor while its launcher still exists. The next make replaces the launcher
    // first, and a supervisor that keeps a bridge warm could otherwise start a child through a
    // dead pointer.
    proc.reset();
  }
}

TEST_F(Supervisor, ARequestDuringTheBackOffStartsItsBridgeAtOnce) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  launcher->endsAtOnce = true;
  // The warmer stays in its first pause until the request has been answered.
  std::atomic<bool> pausing{false};
  std::atomic<bool> answered{false};
  clock.onSleep = [&](int) {
    // Cleared before pausing is set, because the test makes its request as soon as it sees
    // pausing, and the child started for that request has to live.
    launcher->endsAtOnce = false;
    pausing = true;
    (void)eventually([&] { return answered.load(); });
  };
  bridge.keepWarm();
  ASSERT_TRUE(eventually([&] { return pausing.load(); }));
  const auto reply = bridge.call(bj::object{{"action", "sale"}}, 1s);
  // Set before the assertions, so that the warmer is let go even when the call has failed.
  answered = true;
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(*reply, (bj::object{{"status", "paid"}}));
  ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
  // The request's bridge serves; the warmer, after its pause, starts none beside it.
  EXPECT_EQ(launcher->started, 2);
  // Only the pause after child 0 ended. Once it is over, the warmer finds child 1 running and has
  // nothing to start.
  EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{2s});
  const auto calls = launcher->calls();
  EXPECT_EQ(calls.back(), "write#1 {\"action\":\"sale\"}\n") << ::testing::PrintToString(calls);
}

TEST_F(Supervisor, KeptWarmABridgeIsStartedAgainAfterAStopAndAfterACrash) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));
  // Child 0 has lived for no time on the fake clock, yet no pause may follow; the empty sleeps at
  // the end check this.
  bridge.stop();  // as a "release" does, however soon after the start
  ASSERT_TRUE(startedWithin(*launcher, 2));
  ASSERT_TRUE(eventually([&] { return !bridge.warming(); }));
  // Crashed after a while: replaced at once.
  clock.advance(BridgeSupervisor::kShortLife);
  // Child 1 has reached kShortLife, so its end counts as a long life and child 2 comes without a
  // pause.
  launcher->child(1)->crash();
  ASSERT_TRUE(startedWithin(*launcher, 3));
  // The call goes to the fresh bridge, with no failed write to the one that crashed.
  ASSERT_TRUE(bridge.call(bj::object{}, 1s));
  const auto calls = launcher->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "write#2 {}\n"), 1)
      << ::testing::PrintToString(calls);
  // Failed writes are recorded as "write failed#" and the child's number, so a prefix search finds
  // them for whichever child.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("write failed", 0) == 0; }),
            0);
  // Closed, it starts nothing more and leaves no bridge running.
  bridge.close();
  EXPECT_EQ(launcher->started, 3);
  // The list ends with the wait for child 2: close has ended the last bridge, and no kill was
  // needed.
  EXPECT_EQ(launcher->calls().back(), "waitExit#2 3000");
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);
}

// An update lends the register to another copy of the agent: no call reaches the bridge, and
// none is started, until it is taken back; then one is kept warm again.
TEST_F(Supervisor, ReleasedTheBridgeEndsAndNoneStartsUntilItIsTakenBack) {
  auto& bridge = make([](int, const std::string&) { return answer("{\"status\":\"paid\"}\n"); });
  bridge.keepWarm();
  ASSERT_TRUE(startedWithin(*launcher, 1));
  bridge.release();
  EXPECT_EQ(launcher->calls().back(), "waitExit#0 3000") << "ended before release returns";
  // A released bridge refuses calls with the same message as a closed one, but unlike close this
  // can be undone with resume.
  const auto refused = bridge.call({}, 1s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kBridgeClosing);
  EXPECT_FALSE(bridge.warming());
  EXPECT_EQ(launcher->started, 1);

  // Resume alone must bring up the new child; no call is made until it has started.
  bridge.resume();
  ASSERT_TRUE(startedWithin(*launcher, 2)) << "kept warm again";
  ASSERT_TRUE(bridge.call(bj::object{}, 1s));
  EXPECT_EQ(launcher->calls().back(), "write#1 {}\n");
  bridge.close();
}

}  // namespace
}  // namespace dravok::terminal
