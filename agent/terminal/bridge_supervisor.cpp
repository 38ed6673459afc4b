#include "agent/terminal/bridge_supervisor.h"

#include <algorithm>
#include <system_error>

#include "agent/terminal/json_object.h"
#include "common/json/json_codec.h"

namespace dravok::terminal {

namespace bj = boost::json;

namespace {

// As a log line prints it: text unchanged, a missing value as <nil>, anything else as JSON.
std::string logText(const bj::object& reply, std::string_view key) {
  const bj::value* v = reply.if_contains(key);
  if (v == nullptr || v->is_null()) return "<nil>";
  if (v->is_string()) return std::string(v->get_string());
  return encodeJson(*v);
}

bool asksRestart(const bj::object& reply) {
  const bj::value* v = reply.if_contains("restart");
  return v != nullptr && v->is_bool() && v->get_bool();
}

CallError refused(std::string_view text) {
  return CallError{CallError::Kind::refused, std::string(text)};
}

CallError failed(std::string text) {
  return CallError{CallError::Kind::failed, std::move(text)};
}

}  // namespace

BridgeSupervisor::BridgeSupervisor(BridgeSupervisorOptions options)
    : options_(std::move(options)) {}

BridgeSupervisor::~BridgeSupervisor() {
  close();
}

void BridgeSupervisor::keepWarm() {
  if (warm_.exchange(true) || closing_) return;
  wantWarm();
}

void BridgeSupervisor::wantWarm() {
  std::lock_guard lock(warmMutex_);
  warmDue_ = true;
  if (warmerRunning_) {
    warmWake_.notify_one();
    return;
  }
  if (closing_) return;
  // The warmer runs only while a start is due: an idle agent keeps no thread for it (under Wine
  // each thread keeps about 1 MiB resident). The one before has ended or is ending, holding
  // nothing.
  if (warmer_.joinable()) warmer_.join();
  try {
    warmer_ = std::thread([this] { warmLoop(); });
    warmerRunning_ = true;
  } catch (const std::system_error& e) {
    // A request starts its own bridge.
    options_.log(std::string("pos köprüsü önceden başlatılamadı: ") + e.what());
  }
}

bool BridgeSupervisor::warming() {
  std::lock_guard lock(warmMutex_);
  return warmerRunning_;
}

void BridgeSupervisor::warmLoop() {
  for (;;) {
    {
      std::lock_guard lock(warmMutex_);
      if (!warmDue_ || closing_) {
        warmerRunning_ = false;
        return;
      }
      warmDue_ = false;
    }
    std::optional<Clock::TimePoint> pauseUntil;
    bool backingOff = false;
    {
      // Behind a call under way, which may have started a bridge itself.
      std::lock_guard turn(turn_);
      if (closing_) break;
      reapEndedLocked();
      if (child_) continue;
      if (options_.clock->now() < warmNotBefore_) {
        pauseUntil = warmNotBefore_;
        backingOff = true;
      } else if (const Status running = runningChildLocked(); !running) {
        // A program that cannot be started (half written, refused) is tried ever later, as a
        // bridge that ends at once is.
        options_.log("pos köprüsü önceden başlatılamadı: " + running.error().message);
        backoff_ = nextBackoff(backoff_);
        pauseUntil = options_.clock->now() + backoff_;
      }
    }
    if (!pauseUntil) continue;
    // Without holding the turn meanwhile; a request meanwhile starts a bridge itself. A failed
    // start (the system was busy) is tried again early when a start is asked for; a back-off
    // is not cut short by the ends of further bridges.
    std::unique_lock lock(warmMutex_);
    options_.clock->waitUntil(lock, warmWake_, *pauseUntil,
                              [this, backingOff] { return closing_ || (!backingOff && warmDue_); });
    warmDue_ = true;
  }
  std::lock_guard lock(warmMutex_);
  warmerRunning_ = false;
}

std::chrono::milliseconds BridgeSupervisor::nextBackoff(std::chrono::milliseconds last) {
  return last.count() == 0 ? kFirstBackoff : std::min(2 * last, kLongestBackoff);
}

void BridgeSupervisor::reapEndedLocked() {
  // A bridge that has ended (crashed while idle) answers nothing: a fresh one serves.
  if (child_ && child_->ended()) stopLocked(/*endedByItself=*/true);
}

Status BridgeSupervisor::runningChildLocked() {
  reapEndedLocked();
  if (child_) return {};
  auto started = BridgeChild::start(*options_.launcher, options_.exe, [this] {
    running_ = false;
    // A bridge that ended by itself is replaced while the supervisor keeps one warm.
    if (warm_ && !closing_) wantWarm();
  });
  if (!started) return started.error();
  child_ = std::move(*started);
  childStarted_ = options_.clock->now();
  ++starts_;
  running_ = true;
  return {};
}

bool BridgeSupervisor::inTime(std::chrono::milliseconds timeout, TimePoint replyBy) {
  if (replyBy == TimePoint::max()) return true;
  return std::chrono::steady_clock::now() + timeout + kReplyMargin <= replyBy;
}

CallResult BridgeSupervisor::call(const bj::object& request, std::chrono::milliseconds timeout,
                                  TimePoint replyBy) {
  if (closing_) return refused(kBridgeClosing);
  std::unique_lock turn(turn_, std::defer_lock);
  if (replyBy == TimePoint::max()) {
    turn.lock();
  } else if (!turn.try_lock_until(replyBy - timeout - kReplyMargin)) {
    // Its turn would come too late for its reply to be written: the register work must not
    // happen unanswered.
    return refused(kStartTooLate);
  }
  if (closing_) return refused(kBridgeClosing);
  if (!inTime(timeout, replyBy)) return refused(kStartTooLate);
  const std::string line = encodeJson(request) + "\n";

  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<CallResult> reply = exchangeLocked(line, timeout);
    if (!reply) continue;
    if (!*reply || !asksRestart(**reply)) return std::move(*reply);
    // The bridge could not reach the register and is ending itself; it gets one fresh child
    // when that one can still answer in time.
    stopLocked();
    bj::object& asked = **reply;
    asked.erase("restart");
    const bool again = attempt == 0 && !closing_ && inTime(timeout + kRetryPause, replyBy);
    if (attempt == 0) {
      options_.log("yazarkasa bağlantısı kurulamadı (" + logText(asked, "message") + "); " +
                   (again ? "köprü yeniden başlatılıyor"
                          : "ikinci deneme zamanında yanıtlanamayacağı için yapılmadı"));
    }
    if (!again) return std::move(asked);
    options_.clock->sleep(kRetryPause);
  }
  return failed("köprü başlatılamadı");
}

std::optional<CallResult> BridgeSupervisor::exchangeLocked(const std::string& line,
                                                           std::chrono::milliseconds timeout) {
  if (const Status running = runningChildLocked(); !running) {
    return CallResult(failed(running.error().message));
  }
  if (!child_->write(line)) {
    // Its input closed: it has ended.
    stopLocked(/*endedByItself=*/true);
    return std::nullopt;
  }
  std::optional<Result<std::string>> read = child_->readLine(timeout);
  if (!read) {
    stopLocked();
    return CallResult(failed("yazarkasa zamanında yanıt vermedi; bağlantı yeniden kurulacak"));
  }
  if (!*read) {
    stopLocked(/*endedByItself=*/true);
    return CallResult(failed("köprü yanıt vermedi: " + read->error().message));
  }
  const std::string_view text = trimLineSpace(**read);
  std::optional<bj::object> reply = parseObject(text);
  if (!reply) {
    // A reply that could not be read may still be followed by the real one; a fresh child
    // makes sure that it is never taken for the next request's.
    stopLocked();
    return CallResult(failed("köprü yanıtı okunamadı: " + std::string(text)));
  }
  return CallResult(std::move(*reply));
}

void BridgeSupervisor::stop() {
  std::lock_guard turn(turn_);
  stopLocked();
}

void BridgeSupervisor::close() {
  // Set before waiting for the turn, so that calls queued behind a running one are refused.
  closing_ = true;
  std::thread warmer;
  {
    // No warmer starts after this: wantWarm sees closing_ under the same lock.
    std::lock_guard lock(warmMutex_);
    warmWake_.notify_all();
    if (warmer_.joinable() && warmer_.get_id() != std::this_thread::get_id()) {
      warmer = std::move(warmer_);
    }
  }
  if (warmer.joinable()) warmer.join();
  stop();
}

void BridgeSupervisor::release() {
  close();
}

void BridgeSupervisor::resume() {
  {
    std::lock_guard lock(warmMutex_);
    closing_ = false;
  }
  if (warm_) wantWarm();
}

void BridgeSupervisor::stopLocked(bool endedByItself) {
  running_ = false;
  if (child_ && endedByItself) ++crashes_;
  if (child_) {
    const Clock::TimePoint now = options_.clock->now();
    if (now - childStarted_ >= kShortLife) {
      backoff_ = std::chrono::milliseconds(0);
    } else if (endedByItself && warm_ && !closing_) {
      backoff_ = nextBackoff(backoff_);
      warmNotBefore_ = now + backoff_;
      options_.log("POS köprüsü başladıktan hemen sonra kapandı; " +
                   std::to_string(backoff_.count() / 1000) + " sn sonra yeniden başlatılacak");
    }
    child_->stop(options_.stopGrace);
  }
  child_.reset();
  if (warm_ && !closing_) wantWarm();
}

}  // namespace dravok::terminal
