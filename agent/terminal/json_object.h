#pragma once
// Objects that only pass through the agent on their way to and from the bridge.

#include <boost/json.hpp>
#include <optional>
#include <string_view>

namespace dravok::terminal {

// The whole text as exactly one JSON object (white space around it allowed), every number held
// as a double, invalid UTF-8 and lone surrogate escapes read as U+FFFD; nothing for any other
// text.
std::optional<boost::json::object> parseObject(std::string_view text);
// Whether the text is refused for nesting deeper than kJsonMaxDepth.
bool nestedTooDeep(std::string_view text);

// The text without spaces, tabs, carriage returns and line feeds at either end.
std::string_view trimLineSpace(std::string_view text);

}  // namespace dravok::terminal
