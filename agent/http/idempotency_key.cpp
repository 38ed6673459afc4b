#include "agent/http/idempotency_key.h"

#include <algorithm>

#include "common/text/ascii.h"

namespace dravok::http {

namespace {

constexpr std::string_view kBadKey =
    "Geçersiz Idempotency-Key: anahtar 1 ile 255 arasında görünür ASCII karakterden oluşmalı ve "
    "bir kez gönderilmeli.";

}  // namespace

Result<std::optional<std::string>> idempotencyKey(const Request& request) {
  std::optional<std::string> key;
  for (const auto& [name, value] : request.headers) {
    if (!equalsIgnoreAsciiCase(name, kIdempotencyHeader)) continue;
    if (key) return Error{std::string(kBadKey)};
    key = value;
  }
  if (!key) return std::optional<std::string>();
  const bool visible = std::all_of(key->begin(), key->end(), [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
  if (key->empty() || key->size() > kMaxKeyLength || !visible) {
    return Error{std::string(kBadKey)};
  }
  return key;
}

}  // namespace dravok::http
