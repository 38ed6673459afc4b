#pragma once
// Numbers as the register's record fields carry them.

#include <optional>
#include <string>

#include "bridge-program/sale/decimal.h"

namespace dravok::kopru {

// Amount fields hold kuruş in 12 digits.
inline constexpr int kAmountDigits = 12;

// The amount in kuruş (×100, halves away from zero) as 12 zero-padded digits: 2 is
// "000000000200", 12.345 is "000000001235". nullopt when the kuruş are negative or need more
// than 12 digits: such an amount is refused, never cut.
std::optional<std::string> bcd12(const Decimal& lira);

// A quantity in thousandths (×1000, halves to even) as plain digits: 1.5 is "1500".
std::string quantityField(const Decimal& quantity);

// The code that stands in for a missing barcode on line n (1-based): "200000000001" for line 1.
std::string innerCode(int line);

}  // namespace dravok::kopru
