#pragma once
// A connection's deadline, kept by a timer of its own: when it passes, the owner's expiry action
// runs (closing the stream), even while bytes keep arriving, as a per-read time limit would not.

#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <utility>

namespace dravok::http::serving::detail {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  template <class Executor>
  explicit Watchdog(const Executor& executor) : timer_(executor) {}

  // From now on `onExpiry` runs at `deadline` unless the deadline is moved again. onExpiry
  // must keep the watchdog's owner alive (its shared owner), as the wait refers to the watchdog.
  template <class OnExpiry>
  void expireAt(Clock::time_point deadline, OnExpiry onExpiry) {
    deadline_ = deadline;
    timer_.expires_at(deadline);
    timer_.async_wait([this, onExpiry = std::move(onExpiry)](boost::system::error_code ec) {
      // A cancelled or outdated wait is no expiry: only the clock decides.
      if (ec || Clock::now() < deadline_) return;
      fired_ = true;
      onExpiry();
    });
  }

  // The deadline has passed, whether or not the timer has fired yet.
  bool expired() const { return fired_ || Clock::now() >= deadline_; }
  // The timer has fired: the owner's expiry action has run.
  bool fired() const { return fired_; }
  void cancel() { timer_.cancel(); }

 private:
  boost::asio::steady_timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool fired_ = false;
};

}  // namespace dravok::http::serving::detail
