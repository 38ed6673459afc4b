#pragma once
// QR codes and the receipt's barcodes as modules: what the printer makes of a code's data, for
// the preview to draw and for a receipt that sends its codes as pictures. Every value is checked
// by its symbology's rules; a refusal carries the Turkish reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/printer/symbologies.h"
#include "common/result.h"

namespace dravok::printer {

// QR error correction levels, as GS ( k function 169 numbers them (48 to 51).
enum class QrLevel { low, medium, quartile, high };

struct QrCode {
  int size = 0;                    // modules per side, 21 to 177
  std::vector<std::uint8_t> dark;  // size × size, row by row, 1 for a dark module

  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x] != 0; }
};

// A model 2 QR code of the bytes of `text`, in the smallest version that holds them.
Result<QrCode> encodeQr(std::string_view text, QrLevel level);

}  // namespace dravok::printer
