#include "agent/terminal/json_object.h"

#include "common/json/json_codec.h"
#include "common/text/utf.h"

namespace dravok::terminal {

std::optional<boost::json::object> parseObject(std::string_view text) {
  // Bad bytes are replaced before parsing, so the object looked at here is the one the bridge
  // reads from the line we send (two keys that differ only in bad bytes are one key there).
  std::string repaired;
  if (!isValidUtf8(text)) {
    repaired = sanitizeUtf8(text);
    text = repaired;
  }
  auto value = parseJson(text);
  if (!value || !value->is_object()) return std::nullopt;
  jsonNumbersToDouble(*value);
  return std::move(value->get_object());
}

bool nestedTooDeep(std::string_view text) {
  const auto value = parseJson(text);
  return !value && value.error().message == kJsonTooDeep;
}

std::string_view trimLineSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace dravok::terminal
