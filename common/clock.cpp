#include "common/clock.h"

#include <thread>

namespace dravok {

namespace {
class SteadyClock : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};
}  // namespace

Clock& systemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace dravok
