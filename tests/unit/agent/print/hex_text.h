#pragma once
// Bytes as the receipt tests compare them: upper-case hex pairs separated by spaces.

#include <string>
#include <string_view>

namespace dravok::print {

inline std::string hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace dravok::print
