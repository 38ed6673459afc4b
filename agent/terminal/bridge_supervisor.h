#pragma once
// The one supervisor of the bridge child process: starts it on demand with the single argument
// "servis", exchanges one JSON line for one JSON line, stops it, and starts a fresh one once when
// the bridge asks for it with "restart". Kept warm, it starts a bridge in the background as soon
// as none runs, so that a sale never waits for a process to start; an idle bridge does nothing
// at the register (it connects for a request). Bridges that end as soon as they start are
// started ever later by the warmer, with a log line for each.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "agent/core/logger.h"
#include "agent/terminal/bridge_child.h"
#include "agent/terminal/child_process.h"
#include "agent/terminal/log_hook.h"
#include "agent/terminal/terminal_bridge.h"
#include "common/clock.h"
#include "common/turn_lock.h"

namespace dravok::terminal {

struct BridgeSupervisorOptions {
  std::string exe;  // the bridge program
  ProcessLauncher* launcher = &systemLauncher();
  // The pause before the second attempt, the warmer's pauses and the bridges' lifetimes.
  Clock* clock = &systemClock();
  LogHook log = core::logLine;
  // How long a stopped child may take to end by itself after its input closed.
  std::chrono::milliseconds stopGrace{3000};
};

class BridgeSupervisor final : public TerminalBridge {
 public:
  static constexpr std::chrono::milliseconds kRetryPause{1500};
  // A bridge that ended by itself sooner than this after its start did not get going (a broken
  // or half-written program, or one that a security product ends as it starts): a bridge that
  // starts at all has, well within 10 s even on a busy till under Wine, loaded the register's
  // library and waits for requests, and one that runs that long and then crashes is restarted
  // at most six times a minute without a back-off.
  static constexpr std::chrono::milliseconds kShortLife{10000};
  // The warm start after such a bridge, or after a start that failed, waits the first
  // back-off, doubled after each further one up to the longest; a bridge that lived kShortLife
  // starts it afresh. A request that needs the register starts its bridge at once all the same.
  static constexpr std::chrono::milliseconds kFirstBackoff{2000};
  static constexpr std::chrono::milliseconds kLongestBackoff{60000};
  // What an attempt leaves for writing its reply before the caller's reply time.
  static constexpr std::chrono::milliseconds kReplyMargin{2000};

  explicit BridgeSupervisor(BridgeSupervisorOptions options);
  ~BridgeSupervisor() override;  // stops the child
  BridgeSupervisor(const BridgeSupervisor&) = delete;
  BridgeSupervisor& operator=(const BridgeSupervisor&) = delete;

  // Holds the turn from before the first write until the result is decided, including waits,
  // stops and the pause between the two attempts. Errors: the start error as the system gave it,
  // "köprü başlatılamadı" (two failed writes), the time-limit error (child stopped), "köprü yanıt
  // vermedi: ..." (output ended; child stopped), "köprü yanıtı okunamadı: <line>" (child
  // stopped, so that a late reply is never taken for the next request's), and the refusals of
  // TerminalBridge.
  CallResult call(const boost::json::object& request, std::chrono::milliseconds timeout,
                  TimePoint replyBy = TimePoint::max()) override;
  void stop() override;
  void close() override;
  // The agent lends the register to another copy of itself for a while: refuses every call from
  // now on as close() does, stops the bridge (which frees the register's port as it ends) and
  // starts none until resume(). Returns once it has stopped.
  void release();
  // After release(): calls are served again, and a bridge is kept warm as before.
  void resume();
  // From now until close(): a bridge is started in the background at once and again whenever
  // one has ended (stopped, released, asked to restart, crashed). Call once.
  void keepWarm();
  // Whether a background start is under way or waits to be tried again.
  bool warming();

  // What monitoring sees of the bridges, without waiting for a request under way: whether one
  // runs, how many were started, and how many ended unasked (crashed, or closed its output).
  struct Counts {
    bool running = false;
    std::uint64_t starts = 0;
    std::uint64_t crashes = 0;
  };
  Counts counts() const { return {running_.load(), starts_.load(), crashes_.load()}; }

 private:
  // One exchange with the child, started first when none runs: the line written, one reply line
  // read within the time limit and parsed. Every failure stops the child. Nothing when the line
  // could not be written (nothing reached the bridge: a fresh child may be tried).
  std::optional<CallResult> exchangeLocked(const std::string& line,
                                           std::chrono::milliseconds timeout);
  // Closes the child's input, gives it stopGrace to end, then kills it. endedByItself: it had
  // ended unasked (its output or input closed); one that did so within kShortLife of its start
  // puts the next warm start off by the next back-off, and logs it. One that lived kShortLife
  // starts the back-off afresh.
  void stopLocked(bool endedByItself = false);
  // A child that has ended by itself is let go.
  void reapEndedLocked();
  // The back-off after `last`.
  static std::chrono::milliseconds nextBackoff(std::chrono::milliseconds last);

  // Whether an attempt begun now, given timeout, would end in time for a reply by replyBy.
  static bool inTime(std::chrono::milliseconds timeout, TimePoint replyBy);
  // The warm start is due (a bridge ended or none runs); from any thread.
  void wantWarm();
  void warmLoop();
  // A child that can answer: one that has ended is stopped, and one is started when none runs.
  Status runningChildLocked();

  TurnLock turn_;
  std::atomic<bool> closing_{false};
  // With the turn: the child, when it started, the last back-off (0: none) and the earliest
  // time of the next warm start.
  std::unique_ptr<BridgeChild> child_;
  Clock::TimePoint childStarted_{};
  std::chrono::milliseconds backoff_{0};
  Clock::TimePoint warmNotBefore_{};
  BridgeSupervisorOptions options_;
  std::mutex warmMutex_;
  std::condition_variable warmWake_;
  bool warmDue_ = false;
  bool warmerRunning_ = false;
  std::atomic<bool> warm_{false};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> starts_{0};
  std::atomic<std::uint64_t> crashes_{0};
  std::thread warmer_;  // the last warmer started; joined before the next or at close
};

}  // namespace dravok::terminal
