/*
 * Runs a drawer watch against a scripted drawer and a fake clock, and checks what it tells and at
 * which moment. A timeline answers each asking with the state at the clock's time, and beats turns
 * the watch's output into short lines that can be compared whole. The watch's waiting moves the
 * fake clock, so spans of many seconds pass at once and the times come out exact.
 */
#include "agent/print/drawer/drawer_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/common/fake_clock.h"

namespace dravok::print::drawer {
namespace {

using namespace std::chrono_literals;
using printer::DrawerState;

// The drawer as it is from each moment on (milliseconds since the watch began).
struct Timeline {
  // Must be in rising order of time, because the last entry already reached wins: at 5200, entries
  // at 1000 and 5000 both match and the one at 5000 holds. Before the first entry, or with none,
  // the state is unknown.
  std::vector<std::pair<int, DrawerState>> from;
  DrawerState at(std::chrono::milliseconds t) const {
    DrawerState state = DrawerState::unknown;
    for (const auto& [ms, s] : from) {
      if (t.count() >= ms) state = s;
    }
    return state;
  }
};

// Each beat as "<ms> <drawer>[ <open seconds>][ left open]", or "<ms> ..." for a keep-alive.
std::vector<std::string> beats(const Timeline& timeline, DrawerWatch::Options options) {
  dravok::testing::FakeClock clock;
  const auto start = clock.now();
  int asked = 0;
  DrawerWatch watch(
      [&] {
        ++asked;
        return timeline.at(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start));
      },
      clock, options);
  std::vector<std::string> out;
  // The time is read after next returns, so it is the moment the beat was told, not the moment the
  // drawer changed. The loop ends when the watch's span is over.
  while (const auto beat = watch.next()) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
    std::string line = std::to_string(ms);
    if (!beat->event) {
      out.push_back(line + " ...");
      continue;
    }
    line += " " + std::string(printer::drawerName(beat->event->drawer));
    if (beat->event->openSeconds) line += " " + std::to_string(*beat->event->openSeconds);
    if (beat->event->leftOpen) line += " left open";
    out.push_back(line);
  }
  // Proves that the states came from asking the drawer.
  EXPECT_GT(asked, 0);
  return out;
}

TEST(DrawerWatch, EachChangeIsToldAtTheNextAskingAndALeftOpenDrawerOnceEachOpening) {
  const Timeline timeline{{{0, DrawerState::closed},
                           {1000, DrawerState::open},
                           {5000, DrawerState::closed},
                           {6100, DrawerState::open}}};
  // The opening at 6100 falls between two askings and is told at 6250. Its open time counts from
  // there, so the alert comes at 6250 + 3000 = 9250. The first opening is alerted at 4000 and not
  // again before it closes at 5000.
  EXPECT_EQ(beats(timeline, {.span = 11s, .alertAfter = 3s}),
            (std::vector<std::string>{"0 closed", "1000 open 0", "4000 open 3 left open",
                                      "5000 closed", "6250 open 0", "9250 open 3 left open"}));
  // Without alert_after no drawer is ever called left open.
  EXPECT_EQ(beats(timeline, {.span = 11s}),
            (std::vector<std::string>{"0 closed", "1000 open 0", "5000 closed", "6250 open 0"}));
}

TEST(DrawerWatch, ADrawerNothingTellsOfIsSaidOnceAndTheStreamKeptOpenUntilItsTime) {
  // An unchanged state is not repeated; a keep-alive comes after each 5 quiet seconds instead. The
  // next would be due at 15000, past the span of 12 seconds.
  EXPECT_EQ(beats(Timeline{}, {.span = 12s}),
            (std::vector<std::string>{"0 unknown", "5000 ...", "10000 ..."}));
  // A drawer open when the watch begins counts its open time from then.
  EXPECT_EQ(beats(Timeline{{{0, DrawerState::open}}}, {.span = 3s, .alertAfter = 2s}),
            (std::vector<std::string>{"0 open 0", "2000 open 2 left open"}));
}

TEST(DrawerWatch, StopEndsIt) {
  dravok::testing::FakeClock clock;
  DrawerWatch watch([] { return DrawerState::closed; }, clock, {.span = 60s});
  ASSERT_TRUE(watch.next());
  // Stopped with nearly the whole minute left, so the next call must end at once instead of
  // waiting for another asking.
  watch.stop();
  EXPECT_EQ(watch.next(), std::nullopt);
  EXPECT_LT(clock.now().time_since_epoch(), 1s) << "a stopped watch waits no more";
}

}  // namespace
}  // namespace dravok::print::drawer
