/*
 * Looks glyphs up by binary search, so kGlyphs must stay sorted by code point or existing
 * characters would be missed.
 */
#include "agent/printer/font.h"

#include <algorithm>

namespace dravok::printer {

const Glyph* findGlyph(char32_t codePoint) {
  const Glyph* end = kGlyphs + kGlyphCount;
  const Glyph* found = std::lower_bound(
      kGlyphs, end, codePoint, [](const Glyph& g, char32_t cp) { return g.codePoint < cp; });
  return (found != end && found->codePoint == codePoint) ? found : nullptr;
}

}  // namespace dravok::printer
