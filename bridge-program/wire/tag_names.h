#pragma once
// The names of the message tags that have one, shared by the bridge's logs and the library's.

#include <optional>
#include <string_view>

namespace pos::wire {

// The name of a known tag, or "" for any other number.
std::string_view knownTagName(int tag);
// The value of a known tag name (exact spelling), or nothing.
std::optional<int> knownTagValue(std::string_view name);

}  // namespace pos::wire
