#pragma once
// The barcode symbologies of the receipt, one row each in one table: the job's name for it, how
// people write it, GS k's number for it, the rule its data keeps and its encoder. The receipt's
// writer, the preview's reader, the refusals and the fuzz targets all read that table, so a new
// symbology is one row (and its enumerator).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dravok::printer {

enum class Symbology { ean13, ean8, upca, code39, code128, itf };

// What a symbology's data must be.
enum class DataRule {
  gs1Digits,         // its digits, with or without the check digit (added or checked)
  evenDigits,        // an even number of digits
  code39Characters,  // upper-case letters, digits, space and - . $ / + %
  printableAscii,
};

struct SymbologyInfo {
  Symbology symbology;
  std::string_view name;   // the job's "barcode_type"
  std::string_view title;  // how people write it, in the Turkish texts
  unsigned char gsK;       // GS k m of the second form, which carries the data's length
  DataRule rule;
  std::size_t digits;  // a GS1 code's digits with its check digit; 0 for the others
};

// Every symbology, in the table's order.
std::span<const SymbologyInfo> symbologies();
const SymbologyInfo& symbologyInfo(Symbology symbology);
// The symbology of this "barcode_type", or of GS k's m; none for any other.
const SymbologyInfo* symbologyNamed(std::string_view name);
const SymbologyInfo* symbologyOfGsK(unsigned char m);
std::string_view symbologyTitle(Symbology symbology);
// The names a job may give, as a refusal lists them: "ean13, ean8, ... ya da itf".
std::string symbologyNames();

struct LinearCode {
  Symbology symbology = Symbology::ean13;
  std::vector<std::uint8_t> bars;  // one entry per module, 1 for a bar
  std::string data;                // what the printer is sent: EAN and UPC with the check digit
  std::string humanText;           // printed below the bars
};

// The bars of `data`, checked by its symbology's rule first; the refusal names the symbology.
Result<LinearCode> encodeLinear(Symbology symbology, std::string_view data);

}  // namespace dravok::printer
