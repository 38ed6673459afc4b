/*
 * Turns repeated askings of one printer into a stream of beats. The first next() asks at once and
 * reports what it finds; later calls sleep, ask, and return when the state changed, the drawer
 * stayed open too long or nothing was said for too long. stop() cuts the sleep short from another
 * thread. The state fields have no lock, as they belong to the one caller of next().
 */
#include "agent/print/drawer/drawer_watch.h"

namespace dravok::print::drawer {

DrawerWatch::DrawerWatch(std::function<printer::DrawerState()> look, Clock& clock, Options options)
    : look_(std::move(look)),
      clock_(clock),
      options_(options),
      deadline_(clock.now() + options.span) {}

DrawerEvent DrawerWatch::eventNow(Clock::TimePoint now, bool leftOpen) const {
  DrawerEvent event{state_, std::nullopt, leftOpen};
  if (state_ == printer::DrawerState::open) {
    event.openSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - openedAt_).count();
  }
  return event;
}

std::optional<DrawerWatch::Beat> DrawerWatch::next() {
  if (!started_) {
    started_ = true;
    state_ = look_();
    const auto now = clock_.now();
    openedAt_ = now;
    lastBeat_ = now;
    nextAsk_ = now + options_.every;
    return Beat{eventNow(now, false)};
  }
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const auto until = std::min(nextAsk_, deadline_);
      if (clock_.waitUntil(lock, woken_, until, [this] { return stop_.load(); })) {
        return std::nullopt;
      }
    }
    if (stop_ || clock_.now() >= deadline_) return std::nullopt;
    const printer::DrawerState seen = look_();
    const auto now = clock_.now();
    nextAsk_ = now + options_.every;
    if (seen != state_) {
      state_ = seen;
      // Set on closing too, but read only while open, so the alert counts from the asking that
      // first saw the drawer open.
      openedAt_ = now;
      alerted_ = false;
      lastBeat_ = now;
      return Beat{eventNow(now, false)};
    }
    if (state_ == printer::DrawerState::open && options_.alertAfter && !alerted_ &&
        now - openedAt_ >= *options_.alertAfter) {
      alerted_ = true;
      lastBeat_ = now;
      return Beat{eventNow(now, true)};
    }
    if (now - lastBeat_ >= options_.keepAlive) {
      lastBeat_ = now;
      return Beat{};
    }
  }
}

void DrawerWatch::stop() {
  {
    // Set under the mutex: otherwise it could change between next()'s test of it and its sleep,
    // and the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  woken_.notify_all();
}

}  // namespace dravok::print::drawer
