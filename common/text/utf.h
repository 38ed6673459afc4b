#pragma once
// UTF-8 is the text form everywhere above the platform seam; UTF-16 only at Windows calls.

#include <cstddef>
#include <string>
#include <string_view>

namespace dravok {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads the code point starting at s[i] and moves i past it. A byte that does not start a valid
// UTF-8 sequence (overlong, surrogate, above U+10FFFF, cut short) reads as U+FFFD and moves i
// by one byte, so a bad byte is one character.
char32_t decodeUtf8(std::string_view s, std::size_t& i);

void appendUtf8(std::string& out, char32_t cp);

// The text with every invalid byte replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view s);
bool isValidUtf8(std::string_view s);

// Invalid UTF-8 becomes U+FFFD; NUL characters are kept.
std::u16string utf8ToUtf16(std::string_view s);
// A surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

#ifdef _WIN32
inline std::wstring toWide(std::string_view s) {
  std::u16string u = utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}
inline std::string fromWide(std::wstring_view s) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}
#endif

}  // namespace dravok
