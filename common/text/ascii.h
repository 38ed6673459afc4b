#pragma once
// ASCII-only text rules: letter case, blanks and hexadecimal digits. Bytes outside ASCII pass
// through unchanged, so UTF-8 text is safe to hand in.

#include <string>
#include <string_view>

namespace dravok {

constexpr char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toAsciiLower(std::string_view s);
std::string toAsciiUpper(std::string_view s);

// Equal once ASCII letters are folded to one case.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline constexpr std::string_view kAsciiSpaces = " \t\n\v\f\r";

// `s` without the given characters at either end.
std::string_view trimAscii(std::string_view s, std::string_view chars = kAsciiSpaces);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

}  // namespace dravok
