#pragma once
#include <optional>
#include <string_view>

namespace dravok::kopru {

// A decimal 32-bit integer with an optional sign and white space around it; nothing else.
std::optional<int> tryParseInt(std::string_view text);

// tryParseInt, with -1 standing for "not an integer" as the register's fields are read.
int parseInt(std::string_view text);

}  // namespace dravok::kopru
