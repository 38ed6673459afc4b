#pragma once
// The one supervisor of the bridge child process: starts it on demand with the single argument
// "servis", exchanges one JSON line for one JSON line, stops it, and starts a fresh one once when
// the bridge asks for it with "restart".

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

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
  Clock* clock = &systemClock();  // the pause before the second attempt
  LogHook log = core::logLine;
  // How long a stopped child may take to end by itself after its input closed.
  std::chrono::milliseconds stopGrace{3000};
};

class BridgeSupervisor final : public TerminalBridge {
 public:
  static constexpr std::chrono::milliseconds kRetryPause{1500};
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

 private:
  // One exchange with the child, started first when none runs: the line written, one reply line
  // read within the time limit and parsed. Every failure stops the child. Nothing when the line
  // could not be written (nothing reached the bridge: a fresh child may be tried).
  std::optional<CallResult> exchangeLocked(const std::string& line,
                                           std::chrono::milliseconds timeout);
  // Closes the child's input, gives it stopGrace to end, then kills it.
  void stopLocked();

  // Whether an attempt begun now, given timeout, would end in time for a reply by replyBy.
  static bool inTime(std::chrono::milliseconds timeout, TimePoint replyBy);

  TurnLock turn_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<BridgeChild> child_;
  BridgeSupervisorOptions options_;
};

}  // namespace dravok::terminal
