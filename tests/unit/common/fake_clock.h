#pragma once
// A clock for tests: time moves only when someone sleeps, and every sleep is recorded.

#include <chrono>
#include <functional>
#include <vector>

#include "common/clock.h"

namespace dravok::testing {

class FakeClock : public Clock {
 public:
  TimePoint now() override { return now_; }
  void sleep(std::chrono::milliseconds d) override {
    now_ += d;
    sleeps.push_back(d);
    if (onSleep) onSleep(static_cast<int>(sleeps.size()));
  }
  // Time passes without anyone sleeping (a test's "later").
  void advance(std::chrono::steady_clock::duration d) { now_ += d; }
  std::chrono::milliseconds slept() const {
    std::chrono::milliseconds total{0};
    for (auto d : sleeps) total += d;
    return total;
  }

  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(int count)> onSleep;

 private:
  TimePoint now_{};
};

}  // namespace dravok::testing
