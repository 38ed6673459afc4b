#pragma once
// Time as the waiting loops see it, so tests can run them on a clock of their own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace dravok {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  // A pause that another thread may cut short: waits on `wake` (with `lock` held on entry and on
  // return) until `woken()` holds or `until` has come; whether `woken()` held.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         TimePoint until, const std::function<bool()>& woken) = 0;
};

// The steady clock, a real sleep and a real wait.
Clock& systemClock();

// Seconds since 1970 (UTC) by the system's calendar clock.
std::int64_t unixSeconds();

// A time as ISO 8601 in UTC to the second, "2027-01-03T21:05:00Z".
std::string isoUtc(std::chrono::sys_seconds t);

}  // namespace dravok
