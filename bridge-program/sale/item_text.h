#pragma once
// Texts for the register's item lines; UTF-8 in and out, lengths in characters (code points).

#include <cstddef>
#include <string>
#include <string_view>

namespace dravok::kopru {

// Line breaks become spaces, white space at both ends goes, and the rest is cut to at most
// maxChars characters. Nothing else changes.
std::string ascii(std::string_view text, std::size_t maxChars);

// Upper case by Turkish rules: i becomes İ and ı becomes I; every other character takes its
// Unicode simple upper case (ş Ş, ç Ç, â Â). Length in characters is kept.
std::string upperTurkish(std::string_view text);

// One character's Unicode simple upper case, without the Turkish i rule.
char32_t simpleUpper(char32_t cp);

// The generated table behind simpleUpper, above ASCII, sorted by `from`.
struct UpperPair {
  char32_t from;
  char32_t to;
};
extern const UpperPair kUpperPairs[];
extern const std::size_t kUpperPairCount;

}  // namespace dravok::kopru
