#pragma once
// Turns whatever bytes one scale read collected into a weight in kilograms. Pure: no I/O and no
// state besides the pattern, which is compiled at program start and only read afterwards.

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "agent/scale/scale_result.h"

namespace dravok {

// Groups: 1 sign, 2 number, 3 unit. Alternation is leftmost-first, so "gr" is captured as "g".
extern const std::regex weightPattern;

ScaleResult parseScale(std::string_view reply, std::int64_t decimals);

// Printable ASCII as it is, every other byte as "<hex>"; cut once longer than 300 bytes.
std::string printable(std::string_view data);

}  // namespace dravok
