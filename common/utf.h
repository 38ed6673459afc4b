#pragma once
// UTF-8 is the text form everywhere above the platform seam; UTF-16 only at Windows calls.

#include <cstddef>
#include <string>
#include <string_view>

namespace dravok::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Reads the code point starting at s[i] and moves i past it. A byte that does not start a valid
// UTF-8 sequence (overlong, surrogate, above U+10FFFF, cut short) reads as U+FFFD and moves i
// by one byte, so a bad byte is one character.
char32_t decode(std::string_view s, std::size_t& i);

void append(std::string& out, char32_t cp);

// The text with every invalid byte replaced by U+FFFD.
std::string sanitize(std::string_view s);
bool isValid(std::string_view s);

// Invalid UTF-8 becomes U+FFFD; NUL characters are kept.
std::u16string toUtf16(std::string_view s);
// A surrogate without its partner becomes U+FFFD.
std::string fromUtf16(std::u16string_view s);

#ifdef _WIN32
inline std::wstring toWide(std::string_view s) {
  std::u16string u = toUtf16(s);
  return std::wstring(u.begin(), u.end());
}
inline std::string fromWide(std::wstring_view s) {
  return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}
#endif

}  // namespace dravok::utf
