#pragma once
// The ESC/POS byte stream of one receipt.

#include <string>
#include <string_view>
#include <vector>

#include "agent/print/print_job.h"

namespace dravok::print {

// ESC p 0 25 250: a 50 ms pulse on drawer connector pin 2, then 500 ms off.
inline constexpr std::string_view kDrawerPulse{"\x1b\x70\x00\x19\xfa", 5};

// Paper width in characters at normal size: 32, 42 or 48.
std::int64_t effectiveWidth(std::int64_t width);

// Paper width in dots: 12 per character.
int paperDots(std::int64_t width);

// Why one line cannot be printed; `line` counts from 1.
struct LineProblem {
  std::size_t line = 0;
  std::string message;  // Turkish, without the line number
};

struct Receipt {
  std::string bytes;
  // Offsets in the bytes between two commands, in ascending order: the ends of the printed
  // lines and of the picture bands, where a printer reached directly may be asked how far it
  // has come.
  std::vector<std::size_t> breaks;
  // Lines whose QR code, barcode or picture the printer could not print; their text alone is
  // in the bytes. A receipt with problems is not to be printed.
  std::vector<LineProblem> problems;
  // Characters of the text that its code page could not hold, printed as something else.
  std::size_t replaced = 0;
  // Not empty when a picture found no room among the pictures being decoded in time: why, in
  // Turkish. The receipt is not to be printed; its bytes end before that line.
  std::string busy;
};

// Does no I/O; the printer and the copies play no part. A receipt longer than its preview draws
// (preview::kMaxHeightDots) is a problem of the line that goes past it, and its bytes end there.
Receipt buildReceipt(const PrintJob& job);

// The bytes of buildReceipt; never fails.
std::string buildEscPos(PrintJob job);

// "Satır 3: ..." for each problem, joined by "; ".
std::string problemMessage(const std::vector<LineProblem>& problems);

}  // namespace dravok::print
