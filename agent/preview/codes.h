#pragma once
// QR codes and the receipt's barcodes as modules: what the printer makes of a code's data, for
// the preview to draw and for a receipt that sends its codes as pictures. Every value is checked
// by its symbology's rules; a refusal carries the Turkish reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dravok::preview {

enum class Symbology { ean13, ean8, upca, code39, code128, itf };

// The name of the job's "barcode_type" ("ean13", ...); nullopt for any other.
std::optional<Symbology> symbologyNamed(std::string_view name);
// How people write it: "EAN-13", "EAN-8", "UPC-A", "Code 39", "Code 128", "ITF".
std::string_view symbologyTitle(Symbology symbology);

// QR error correction levels, as GS ( k function 169 numbers them (48 to 51).
enum class QrLevel { low, medium, quartile, high };

struct QrCode {
  int size = 0;                    // modules per side, 21 to 177
  std::vector<std::uint8_t> dark;  // size × size, row by row, 1 for a dark module

  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x] != 0; }
};

// A model 2 QR code of the bytes of `text`, in the smallest version that holds them.
Result<QrCode> encodeQr(std::string_view text, QrLevel level);

struct LinearCode {
  Symbology symbology = Symbology::ean13;
  std::vector<std::uint8_t> bars;  // one entry per module, 1 for a bar
  std::string data;                // what the printer is sent: EAN and UPC with the check digit
  std::string humanText;           // printed below the bars
};

// The bars of `data`. EAN-13, EAN-8 and UPC-A take their digits with or without the check
// digit (added when left out, checked when given); ITF an even number of digits; Code 39 its
// 43 characters (upper case); Code 128 printable ASCII.
Result<LinearCode> encodeLinear(Symbology symbology, std::string_view data);

}  // namespace dravok::preview
