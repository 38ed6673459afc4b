#pragma once
// Turns whatever bytes one scale read collected into a weight in kilograms. Pure: no I/O and no
// state; linear in the reply's length, with a stack of constant depth.

#include <cstdint>
#include <string>
#include <string_view>

#include "agent/scale/scale_result.h"

namespace dravok::scale {

ScaleResult parseScale(std::string_view reply, std::int64_t decimals);

// Printable ASCII as it is, every other byte as "<hex>"; cut once longer than 300 bytes.
std::string printable(std::string_view data);

}  // namespace dravok::scale
