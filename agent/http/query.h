#pragma once
// The values of a request's query ("?printer=Mutfak"), as a page's URLSearchParams writes them:
// percent escapes decoded and "+" read as a space.

#include <optional>
#include <string>
#include <string_view>

#include "agent/http/message.h"

namespace dravok::http {

// The first value of the parameter of this name; nothing when the query has none, or cannot be
// read.
std::optional<std::string> queryValue(const Request& request, std::string_view name);

}  // namespace dravok::http
