#include "bridge-program/session/parse_int.h"

#include <charconv>

#include "common/text/ascii.h"

namespace dravok::kopru {

std::optional<int> tryParseInt(std::string_view text) {
  text = trimAscii(text);
  // from_chars takes a minus but no plus sign.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int parseInt(std::string_view text) {
  return tryParseInt(text).value_or(-1);
}

}  // namespace dravok::kopru
