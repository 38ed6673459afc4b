#pragma once
// The "Idempotency-Key" header of the terminal requests: one key per sale attempt of the web
// application, so that a repeat after a lost reply answers the first attempt instead of paying
// again.

#include <optional>
#include <string>
#include <string_view>

#include "agent/http/message.h"
#include "common/result.h"

namespace dravok::terminal {

inline constexpr std::string_view kIdempotencyHeader = "Idempotency-Key";
// The field that carries the key to the bridge; only the header may set it.
inline constexpr std::string_view kKeyField = "idempotency_key";
inline constexpr std::size_t kMaxKeyLength = 255;

// nullopt without the header; an Error with the Turkish text when it is there more than once or
// is not 1 to 255 visible ASCII characters.
Result<std::optional<std::string>> idempotencyKey(const http::Request& request);

}  // namespace dravok::terminal
