/*
 * Checks how a printer's status byte and the configured sense of the drawer pin give open or
 * closed, and how settings text and state names map to those types.
 */
#include "agent/printer/drawer_state.h"

#include <gtest/gtest.h>

namespace dravok::printer {
namespace {

// The pin is bit 0x04: 0x12 has it clear and 0x16 has it set. The same byte gives opposite states
// under the two senses, and bit 0x08, set in the last two rows, must not change the result.
TEST(DrawerState, PinThreeReadsWithTheDrawersSense) {
  const struct {
    std::uint8_t answer;  // to DLE EOT 1
    DrawerSense sense;
    DrawerState drawer;
  } cases[] = {
      {0x12, DrawerSense::openWhenHigh, DrawerState::closed},
      {0x16, DrawerSense::openWhenHigh, DrawerState::open},
      {0x12, DrawerSense::openWhenLow, DrawerState::open},
      {0x16, DrawerSense::openWhenLow, DrawerState::closed},
      // Off line as well (paper out): the pin is read all the same.
      {0x1E, DrawerSense::openWhenHigh, DrawerState::open},
      {0x1A, DrawerSense::openWhenHigh, DrawerState::closed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawerFromAnswer(c.answer, c.sense), c.drawer)
        << std::hex << int(c.answer) << " " << (c.sense == DrawerSense::openWhenHigh);
  }
}

TEST(DrawerState, TheSettingsNameTheSenseExactly) {
  EXPECT_EQ(drawerSenseNamed("high"), DrawerSense::openWhenHigh);
  EXPECT_EQ(drawerSenseNamed("low"), DrawerSense::openWhenLow);
  // Matching is exact: another case, a trailing space or an empty setting gives no sense at all,
  // not a default one.
  for (const char* other : {"", "HIGH", "yüksek", "1", "high "}) {
    EXPECT_EQ(drawerSenseNamed(other), std::nullopt) << other;
  }
  EXPECT_EQ(drawerName(DrawerState::open), "open");
  EXPECT_EQ(drawerName(DrawerState::closed), "closed");
  EXPECT_EQ(drawerName(DrawerState::unknown), "unknown");
}

}  // namespace
}  // namespace dravok::printer
