/*
 * Prepares item names one code point at a time: decode UTF-8, change or trim, encode again.
 * Upper-casing looks characters up in a sorted table, with one Turkish exception.
 */
#include "bridge-program/sale/item_text.h"

#include <algorithm>

#include "common/text/ascii.h"
#include "common/text/utf.h"

namespace dravok::kopru {

namespace {

// Unicode white space, as a trim removes it.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string ascii(std::string_view text, std::size_t maxChars) {
  std::u32string chars;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decodeUtf8(text, i);
    chars.push_back(c == '\r' || c == '\n' ? U' ' : c);
  }
  const auto first = std::find_if_not(chars.begin(), chars.end(), isWhiteSpace);
  // Trimming comes before the cut, so a cut that falls just after a space leaves that space at the
  // end.
  const auto last = std::find_if_not(chars.rbegin(), chars.rend(), isWhiteSpace).base();
  std::string out;
  std::size_t count = 0;
  // For text that is all white space, first is the end and last the beginning; the < comparison
  // then yields an empty result, where != would run past the end.
  for (auto it = first; it < last && count < maxChars; ++it, ++count) appendUtf8(out, *it);
  return out;
}

char32_t simpleUpper(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(asciiUpper(static_cast<char>(cp)));
  const UpperPair* end = kUpperPairs + kUpperPairCount;
  // The binary search relies on the table being sorted by from; a character without an entry is
  // returned unchanged.
  const UpperPair* p = std::lower_bound(
      kUpperPairs, end, cp, [](const UpperPair& pair, char32_t c) { return pair.from < c; });
  return p != end && p->from == cp ? p->to : cp;
}

std::string upperTurkish(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decodeUtf8(text, i);
    appendUtf8(out, c == U'i' ? U'\u0130' : simpleUpper(c));
  }
  return out;
}

}  // namespace dravok::kopru
