#pragma once
// One request to the bridge, decoded once: its object, the action it names and, when that
// action takes one, its idempotency key.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::kopru {

struct BridgeRequest {
  boost::json::object body;
  std::string action;  // "test" when it names none
  std::string key;     // "" without a key, or for an action that ignores it (read-only ones)
};

// The record of a request object.
BridgeRequest bridgeRequest(boost::json::object body);

// One request line: a JSON object (null counts as an empty one) and nothing after it but white
// space, read by the common JSON reader (numbers correctly rounded, a lone surrogate escape as
// U+FFFD); otherwise the reader's message.
Result<BridgeRequest> decodeRequest(std::string_view text);

}  // namespace dravok::kopru
