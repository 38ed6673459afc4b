/*
 * Converts drawer states and settings to and from their texts, and reads the drawer from one
 * status byte.
 */
#include "agent/printer/drawer_state.h"

namespace dravok::printer {

namespace {

constexpr std::uint8_t kPinThreeHigh = 0x04;

}  // namespace

std::string_view drawerName(DrawerState state) {
  switch (state) {
    case DrawerState::open:
      return "open";
    case DrawerState::closed:
      return "closed";
    case DrawerState::unknown:
      // Leaves the switch so that a value outside the enum also ends as "unknown".
      break;
  }
  return "unknown";
}

std::string_view drawerWords(DrawerState state) {
  switch (state) {
    case DrawerState::open:
      return "açık";
    case DrawerState::closed:
      return "kapalı";
    case DrawerState::unknown:
      break;
  }
  return "bilinmiyor";
}

std::optional<DrawerSense> drawerSenseNamed(std::string_view name) {
  if (name == "high") return DrawerSense::openWhenHigh;
  if (name == "low") return DrawerSense::openWhenLow;
  return std::nullopt;
}

DrawerState drawerFromAnswer(std::uint8_t printerAnswer, DrawerSense sense) {
  const bool high = (printerAnswer & kPinThreeHigh) != 0;
  // Open when the pin level matches the sense: 0x12 has bit 2 clear, so it means open under
  // openWhenLow and closed under openWhenHigh.
  return high == (sense == DrawerSense::openWhenHigh) ? DrawerState::open : DrawerState::closed;
}

}  // namespace dravok::printer
