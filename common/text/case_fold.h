#pragma once
// Comparison of texts without regard to letter case, by Unicode simple case folding (one
// character to one character: "İ" and "i" differ, "K" and the Kelvin sign agree).

#include <cstddef>
#include <string_view>

namespace dravok {

// Code points first..last, every stride-th one, fold to code point + delta.
struct FoldRange {
  char32_t first;
  char32_t last;
  int delta;
  int stride;
};
extern const FoldRange kFoldRanges[];
extern const std::size_t kFoldRangeCount;

char32_t simpleFold(char32_t cp);

// UTF-8 texts equal after folding each character.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace dravok
