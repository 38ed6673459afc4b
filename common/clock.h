#pragma once
// Time as the waiting loops see it, so tests can run them on a clock of their own.

#include <chrono>

namespace dravok {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The steady clock and a real sleep.
Clock& systemClock();

}  // namespace dravok
