#pragma once
// A parsed request head as handlers see it: the method, the target split into its
// percent-decoded path and raw query (an absolute target reduced to its path), the header fields
// in order and the caller's address.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/http/message.h"

namespace dravok::http::serving {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// Nothing when the target is no path this server serves: a broken percent escape, or a path
// that does not begin with "/" outside OPTIONS. The body is left to the caller.
std::optional<Request> requestFromHead(std::string_view method, std::string_view target,
                                       HeaderFields headers, std::string remoteAddress);

// The text with each "%XY" turned into its byte; nothing for a "%" without two hex digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace dravok::http::serving
