#pragma once
// A live watch of one cash drawer: its printer asked again and again, an event given out on each
// change, and one when the drawer has been left open longer than the caller allows, until the
// watch's time is up or its caller goes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "agent/printer/drawer_state.h"
#include "common/clock.h"

namespace dravok::print::drawer {

// How often the drawer's printer is asked: a change is told within about this (and the time an
// answer takes).
inline constexpr std::chrono::milliseconds kAskEvery{250};
// Between two events the watch still says something this often, so that proxies and browsers
// keep the stream open.
inline constexpr std::chrono::seconds kKeepAliveEvery{5};

struct DrawerEvent {
  printer::DrawerState drawer = printer::DrawerState::unknown;
  std::optional<std::int64_t> openSeconds;  // while open: how long since it was seen opening
  bool leftOpen = false;                    // open longer than the watch allows
};

class DrawerWatch {
 public:
  struct Options {
    std::chrono::seconds span{30};
    std::optional<std::chrono::seconds> alertAfter = {};  // none: no "left open" event
    std::chrono::milliseconds every = kAskEvery;
    std::chrono::seconds keepAlive = kKeepAliveEvery;
  };
  // An event, or nothing for the keep-alive that says the watch goes on.
  struct Beat {
    std::optional<DrawerEvent> event;
  };

  // `look` asks the printer how its drawer is now.
  DrawerWatch(std::function<printer::DrawerState()> look, Clock& clock, Options options);

  // The drawer as it is at once, then the next change, "left open" or keep-alive; the printer is
  // asked on the calling thread meanwhile. Nothing once the time is up or stop() was called.
  // One caller at a time.
  std::optional<Beat> next();
  // From any thread: a next() under way returns with the end once its asking is done.
  void stop();

 private:
  DrawerEvent eventNow(Clock::TimePoint now, bool leftOpen) const;

  std::function<printer::DrawerState()> look_;
  Clock& clock_;
  const Options options_;
  const Clock::TimePoint deadline_;
  std::mutex mutex_;
  std::condition_variable woken_;
  std::atomic<bool> stop_ = false;

  bool started_ = false;
  printer::DrawerState state_ = printer::DrawerState::unknown;
  Clock::TimePoint openedAt_{};
  bool alerted_ = false;
  Clock::TimePoint nextAsk_{};
  Clock::TimePoint lastBeat_{};
};

}  // namespace dravok::print::drawer
