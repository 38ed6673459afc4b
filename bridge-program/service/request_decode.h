#pragma once
#include <boost/json.hpp>
#include <string_view>

namespace dravok::kopru {

// One request: a JSON object (null counts as an empty one) and nothing after it but white
// space, read by the common JSON reader (numbers correctly rounded, a lone surrogate escape as
// U+FFFD). Throws BridgeError with the reader's message otherwise.
boost::json::object decodeRequest(std::string_view text);

}  // namespace dravok::kopru
