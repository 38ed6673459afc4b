// A scale's reply and the user's command text: parsing, the printable copy and unescaping.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agent/scale/scale_parser.h"
#include "agent/scale/scale_read.h"
#include "tests/fuzz/fuzz_check.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the decimals setting, the rest is what the scale sent.
  const std::int64_t decimals = static_cast<std::int8_t>(data[0]);
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);

  const dravok::scale::ScaleResult result = dravok::scale::parseScale(reply, decimals);
  FUZZ_CHECK(result.ok || !result.errorText.empty());
  if (result.ok) FUZZ_CHECK(std::isfinite(result.weight));

  const std::string shown = dravok::scale::printable(reply);
  FUZZ_CHECK(shown.size() <= 304);
  for (const char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b >= 0x20 && b != 0x7F);
  }

  // Unescaping never makes more bytes than it was given.
  FUZZ_CHECK(dravok::scale::unescape(reply).size() <= reply.size());
  return 0;
}
