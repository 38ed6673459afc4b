#pragma once
// How the sale reads its numbers: a JSON number as it stands, any other value as
// culture-independent text in which a comma stands for the decimal point ("12,50" is 12.5).

#include <boost/json.hpp>
#include <optional>
#include <string_view>

#include "bridge-program/sale/decimal.h"

namespace dravok::kopru {

namespace bj = boost::json;

// The value's number; nullopt when it reads as none.
std::optional<Decimal> readNumber(const bj::value& value);
// A text's number, 0 when it reads as none.
Decimal numberOfText(std::string_view text);

// The key's number: `missing` when the key is missing or null, 0 when the value reads as none.
Decimal numberOr(const bj::object& object, std::string_view key, const Decimal& missing);

}  // namespace dravok::kopru
