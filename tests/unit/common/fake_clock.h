#pragma once
// A clock for tests: time moves only when someone sleeps or waits out a pause, and every sleep
// and every pause waited out is recorded. The time may be read and moved from several threads;
// `sleeps` is read once the threads that sleep are still.

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "common/clock.h"

namespace dravok::testing {

class FakeClock : public Clock {
 public:
  TimePoint now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep(std::chrono::milliseconds d) override {
    {
      std::lock_guard lock(mutex_);
      now_ += d;
    }
    sleeps.push_back(d);
    if (onSleep) onSleep(static_cast<int>(sleeps.size()));
  }
  // A pause that nobody has cut short yet passes at once, as a sleep until `until`.
  bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint until,
                 const std::function<bool()>& woken) override {
    if (woken()) return true;
    sleep(std::max(std::chrono::milliseconds(0),
                   std::chrono::duration_cast<std::chrono::milliseconds>(until - now())));
    return woken();
  }
  // Time passes without anyone sleeping (a test's "later").
  void advance(std::chrono::steady_clock::duration d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  std::chrono::milliseconds slept() const {
    std::chrono::milliseconds total{0};
    for (auto d : sleeps) total += d;
    return total;
  }

  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(int count)> onSleep;

 private:
  std::mutex mutex_;
  TimePoint now_{};
};

}  // namespace dravok::testing
