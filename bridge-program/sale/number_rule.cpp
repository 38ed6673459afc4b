/*
 * Turns JSON values and texts into Decimal, keeping integers exact and sending everything that
 * isn't a JSON number through the comma rule.
 */
#include "bridge-program/sale/number_rule.h"

#include <algorithm>

#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

namespace {

std::optional<Decimal> readText(std::string text) {
  // Every comma becomes a point, so "1.234,50" turns into "1.234.50" and reads as no number;
  // thousands separators aren't supported.
  std::replace(text.begin(), text.end(), ',', '.');
  return Decimal::parse(text);
}

}  // namespace

std::optional<Decimal> readNumber(const bj::value& value) {
  switch (value.kind()) {
    case bj::kind::int64:
      return Decimal(value.get_int64());
    case bj::kind::uint64:
      // Goes through Integer because the upper half of the uint64 range doesn't fit the int64
      // constructor.
      return Decimal(Decimal::Integer(value.get_uint64()), 0);
    case bj::kind::double_:
      return Decimal::fromDouble(value.get_double());
    default:
      return readText(valueText(value));
  }
}

Decimal numberOfText(std::string_view text) {
  return readText(std::string(text)).value_or(Decimal());
}

Decimal numberOr(const bj::object& object, std::string_view key, const Decimal& missing) {
  const bj::value* value = object.if_contains(key);
  if (value == nullptr || value->is_null()) return missing;
  return readNumber(*value).value_or(Decimal());
}

}  // namespace dravok::kopru
