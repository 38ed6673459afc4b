#pragma once
// A live watch of one scale: the port kept open, the scale read again and again, and a reading
// given out each time it changes, until the watch's time is up or its caller goes.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agent/scale/scale_config.h"
#include "agent/scale/scale_result.h"
#include "agent/serial/serial_port.h"
#include "common/clock.h"

namespace dravok::scale {

class ScaleStation;
struct WatchShare;

// Between two changes the watch still says something this often, so that proxies and browsers
// keep the stream open.
inline constexpr std::chrono::seconds kKeepAliveEvery{5};
// A failed reading is tried again no sooner than this after the last try began, so a scale that
// fails at once (unplugged, its port gone) is not asked in a tight loop.
inline constexpr std::chrono::milliseconds kRetryPause{250};

class ScaleWatch {
 public:
  // A reading, or nothing for the keep-alive that says the watch goes on.
  struct Event {
    std::optional<ScaleResult> reading;
  };

  // Made by the station with the port it opened; the station outlives its watches.
  ScaleWatch(ScaleStation& station, std::shared_ptr<WatchShare> share, ScaleConfig settings,
             serial::SerialPort port, std::chrono::seconds span, Clock& clock);
  ScaleWatch(const ScaleWatch&) = delete;
  ScaleWatch& operator=(const ScaleWatch&) = delete;
  ~ScaleWatch();

  // The first reading at once, then the next change or keep-alive: the scale is read on the
  // calling thread meanwhile. Nothing once the time is up or stop() was called; the port is
  // closed by then. One caller at a time.
  std::optional<Event> next();
  // From any thread: a next() under way ends within a few milliseconds of serial polling; when
  // none is, the port is closed here and now.
  void stop();

 private:
  // One reading: a prompted scale's whole transaction, a streaming scale's next line. Nothing
  // when stopped.
  std::optional<ScaleResult> readOnce();
  std::optional<ScaleResult> nextLine();
  // The last whole line that has arrived, taken out of what is pending.
  std::optional<std::string> takeLastLine();
  void finish();

  ScaleStation& station_;
  std::shared_ptr<WatchShare> share_;
  const ScaleConfig settings_;
  const bool streaming_;
  Clock& clock_;
  const Clock::TimePoint deadline_;
  std::atomic<bool> stop_ = false;

  std::mutex io_;  // held by next() while it reads, and by whoever closes the port
  std::optional<serial::SerialPort> port_;
  bool ended_ = false;
  // Whether the stream's first line may be cut: the port opened in the middle of it.
  bool lineMayBeCut_ = true;
  bool listened_ = false;
  std::string pending_;  // what came after the last whole line of a streaming scale
  std::optional<ScaleResult> lastSent_;
  Clock::TimePoint lastSentAt_{};
  Clock::TimePoint retryAt_{};  // a failed reading is not tried again before this
};

}  // namespace dravok::scale
