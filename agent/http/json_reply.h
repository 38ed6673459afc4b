#pragma once
// Every endpoint but the status page answers with one JSON value and a line feed.

#include <string>

#include "agent/http/message.h"
#include "common/json/json_codec.h"

namespace dravok::http {

// Content type and no-store caching, the status, then the encoded value and a line feed.
void writeJSONText(Reply& reply, unsigned status, std::string encoded);

template <class T>
void writeJSON(Reply& reply, unsigned status, const T& value) {
  writeJSONText(reply, status, encodeJson(value));
}

// {"error": message, "ok": false}
void writeError(Reply& reply, unsigned status, const std::string& message);

}  // namespace dravok::http
