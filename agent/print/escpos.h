#pragma once
// The ESC/POS byte stream of one receipt.

#include <string>
#include <string_view>

#include "agent/print/print_job.h"

namespace dravok::print {

// ESC p 0 25 250: a 50 ms pulse on drawer connector pin 2, then 500 ms off.
inline constexpr std::string_view kDrawerPulse{"\x1b\x70\x00\x19\xfa", 5};

// Paper width in characters at normal size: 32, 42 or 48.
std::int64_t effectiveWidth(std::int64_t width);

// Never fails and does no I/O; the printer and the copies play no part.
std::string buildEscPos(PrintJob job);

}  // namespace dravok::print
