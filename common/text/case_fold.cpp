#include "common/text/case_fold.h"

#include <algorithm>

#include "common/text/ascii.h"
#include "common/text/utf.h"

namespace dravok {

char32_t simpleFold(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(asciiLower(static_cast<char>(cp)));
  const FoldRange* end = kFoldRanges + kFoldRangeCount;
  const FoldRange* r = std::upper_bound(
      kFoldRanges, end, cp, [](char32_t c, const FoldRange& range) { return c < range.first; });
  if (r == kFoldRanges) return cp;
  --r;
  if (cp > r->last || (cp - r->first) % r->stride != 0) return cp;
  return static_cast<char32_t>(static_cast<int>(cp) + r->delta);
}

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (simpleFold(decodeUtf8(a, i)) != simpleFold(decodeUtf8(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace dravok
