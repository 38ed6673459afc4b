#include <map>

#include "agent/scale/scale_read.h"
#include "common/text/ascii.h"

namespace dravok::scale {

namespace {

const std::map<std::string, std::string, std::less<>> kScaleCommands = {
    {"surekli", ""},                         // the scale streams by itself
    {"w", "W"},                              // W
    {"p", "P\r\n"},                          // P CR LF
    {"si", "SI\r\n"},                        // S I CR LF
    {"s", "S\r\n"},                          // S CR LF
    {"dibal", std::string("\x05W\x03", 3)},  // ENQ W ETX
};

}  // namespace

std::optional<std::string> scaleCommand(std::string_view type) {
  const auto entry = kScaleCommands.find(type);
  if (entry == kScaleCommands.end()) return std::nullopt;
  return entry->second;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n' || next == 'r') {
        out.push_back(next == 'n' ? '\n' : '\r');
        i += 2;
        continue;
      }
      if (next == 'x' && i + 3 < text.size()) {
        const int hi = hexDigitValue(text[i + 2]), lo = hexDigitValue(text[i + 3]);
        if (hi >= 0 && lo >= 0) {
          out.push_back(static_cast<char>(hi * 16 + lo));
          i += 4;
          continue;
        }
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace dravok::scale
