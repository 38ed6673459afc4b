#pragma once
// The cash drawer as a printer reached directly tells it: DLE EOT 1's bit 2 is the drawer
// kick-out connector's pin 3, which the drawer's switch pulls high or low as it opens; which of
// the two means open depends on the drawer, so it is a setting of the printer's.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dravok::printer {

enum class DrawerState { open, closed, unknown };

// How the drawer's switch reads on pin 3 when the drawer is open.
enum class DrawerSense { openWhenHigh, openWhenLow };

// "open", "closed" or "unknown", as the API gives it.
std::string_view drawerName(DrawerState state);
// "açık", "kapalı" or "bilinmiyor", as the status page says it.
std::string_view drawerWords(DrawerState state);
// "high" or "low" as the settings name them; nothing for any other text.
std::optional<DrawerSense> drawerSenseNamed(std::string_view name);
// The drawer as an answer to DLE EOT 1 tells it, read with the drawer's sense.
DrawerState drawerFromAnswer(std::uint8_t printerAnswer, DrawerSense sense);

}  // namespace dravok::printer
