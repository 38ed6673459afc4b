#pragma once
// Every endpoint but the status page answers with one JSON value and a line feed.

#include <string>

#include "agent/core/http.h"
#include "common/json_codec.h"

namespace dravok::http {

void writeJSONText(Reply& reply, unsigned status, std::string encoded);

template <class T>
void writeJSON(Reply& reply, unsigned status, const T& value) {
  writeJSONText(reply, status, json::encode(value));
}

// {"error": message, "ok": false}
void writeError(Reply& reply, unsigned status, const std::string& message);

}  // namespace dravok::http
