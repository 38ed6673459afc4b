#pragma once
// The one supervisor of the bridge child process: starts it on demand with the single argument
// "servis", exchanges one JSON line for one JSON line, stops it, and starts a fresh one once when
// the bridge asks for it with "restart".

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "agent/core/logger.h"
#include "agent/terminal/child_process.h"
#include "agent/terminal/line_reader.h"
#include "agent/terminal/log_hook.h"
#include "agent/terminal/terminal_bridge.h"
#include "agent/terminal/turn_lock.h"
#include "common/clock.h"

namespace dravok::terminal {

struct BridgeProcOptions {
  ProcessLauncher* launcher = &systemLauncher();
  Clock* clock = &systemClock();  // the pause before the second attempt
  LogHook log = core::logLine;
  // How long a stopped child may take to end by itself after its input closed.
  std::chrono::milliseconds stopGrace{3000};
};

class BridgeProc final : public TerminalBridge {
 public:
  static constexpr std::chrono::milliseconds kRetryPause{1500};
  // What an attempt leaves for writing its reply before the caller's reply time.
  static constexpr std::chrono::milliseconds kReplyMargin{2000};

  BridgeProc() : BridgeProc(BridgeProcOptions{}) {}
  explicit BridgeProc(BridgeProcOptions options);
  ~BridgeProc() override;  // stops the child
  BridgeProc(const BridgeProc&) = delete;
  BridgeProc& operator=(const BridgeProc&) = delete;

  // Holds the lock from before the first write until the result is decided, including waits,
  // stops and the pause between the two attempts. Errors: the start error as the system gave it,
  // "köprü başlatılamadı" (two failed writes), the time-limit error (child stopped), "köprü yanıt
  // vermedi: ..." (output ended; child stopped), "köprü yanıtı okunamadı: <line>" (child
  // stopped, so that a late reply is never taken for the next request's), and the refusals of
  // TerminalBridge.
  Result<boost::json::object> call(const std::string& exe, const boost::json::object& request,
                                   std::chrono::milliseconds timeout,
                                   TimePoint replyBy = TimePoint::max()) override;
  void stop() override;
  void close() override;

 private:
  Status startLocked(const std::string& exe);
  // Closes the child's input, gives it stopGrace to end, then kills it.
  void stopLocked();

  // Whether an attempt begun now, given timeout, would end in time for a reply by replyBy.
  static bool inTime(std::chrono::milliseconds timeout, TimePoint replyBy);

  TurnLock mutex_;
  std::atomic<bool> closing_{false};
  std::shared_ptr<ChildProcess> child_;  // the process and the write end of its input
  std::shared_ptr<LineReader> reader_;   // over its output
  std::string exe_;                      // the path the running child was started from
  BridgeProcOptions options_;
};

}  // namespace dravok::terminal
