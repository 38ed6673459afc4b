/*
 * Scales decimals to whole register units and writes them as digit strings.
 */
#include "bridge-program/sale/register_fields.h"

#include <cstdio>

namespace dravok::kopru {

std::optional<std::string> bcd12(const Decimal& lira) {
  const std::string kurus = lira.shifted(2).toInteger(Rounding::HalfAwayFromZero).str();
  // The sign is tested after rounding, so -0.004 becomes 0 and passes as twelve zeros, while
  // -0.005 becomes -1 and is refused.
  if (kurus.front() == '-' || kurus.size() > kAmountDigits) return std::nullopt;
  return std::string(kAmountDigits - kurus.size(), '0') + kurus;
}

std::string quantityField(const Decimal& quantity) {
  return quantity.shifted(3).toInteger(Rounding::HalfEven).str();
}

std::string innerCode(int line) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "2%011d", line);
  return buffer;
}

}  // namespace dravok::kopru
