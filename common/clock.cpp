#include "common/clock.h"

#include <thread>

namespace dravok {

namespace {
class SteadyClock : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until,
                 const std::function<bool()>& woken) override {
    return wake.wait_until(lock, until, woken);
  }
};
}  // namespace

Clock& systemClock() {
  static SteadyClock clock;
  return clock;
}

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace dravok
