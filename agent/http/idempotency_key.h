#pragma once
// The "Idempotency-Key" header of the requests that must not be carried out twice (a sale, a
// register command, a print): one key per attempt of the web application, so that a repeat after
// a lost reply answers the first attempt instead of doing it again.

#include <optional>
#include <string>
#include <string_view>

#include "agent/http/message.h"
#include "common/result.h"

namespace dravok::http {

inline constexpr std::string_view kIdempotencyHeader = "Idempotency-Key";
inline constexpr std::size_t kMaxKeyLength = 255;

// nullopt without the header; an Error with the Turkish text when it is there more than once or
// is not 1 to 255 visible ASCII characters.
Result<std::optional<std::string>> idempotencyKey(const Request& request);

}  // namespace dravok::http
