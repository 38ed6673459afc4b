#include "bridge-program/session/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dravok::kopru {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicTimer, TicksRepeatedlyUntilStopped) {
  std::atomic<int> ticks{0};
  PeriodicTimer timer(5ms, [&] { ++ticks; });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ticks < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  timer.stop();
  const int seen = ticks;
  EXPECT_GE(seen, 3);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(seen, ticks.load()) << "no tick after Stop";
}

TEST(PeriodicTimer, StopBeforeTheFirstPeriodNeverTicks) {
  std::atomic<int> ticks{0};
  {
    PeriodicTimer timer(1h, [&] { ++ticks; });
  }
  EXPECT_EQ(0, ticks.load());
}

}  // namespace
}  // namespace dravok::kopru
