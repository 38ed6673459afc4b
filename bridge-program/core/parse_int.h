#pragma once
#include <optional>
#include <string_view>

namespace kopru {

// A decimal 32-bit integer with an optional sign and white space around it; nothing else.
std::optional<int> TryParseInt(std::string_view text);

// TryParseInt, with -1 standing for "not an integer" as the register's fields are read.
int ParseInt(std::string_view text);

}  // namespace kopru
