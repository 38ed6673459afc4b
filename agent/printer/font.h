#pragma once
// The printer's font A as the preview draws it: 12 by 24 dots, Terminus glyphs for ASCII and
// every character of the known code page tables.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dravok::printer {

inline constexpr int kGlyphWidth = 12;
inline constexpr int kGlyphHeight = 24;

struct Glyph {
  char32_t codePoint;
  // Top row first; bit 15 is the leftmost dot, bits 3 to 0 are unused.
  std::array<std::uint16_t, kGlyphHeight> rows;
};

// Sorted by code point.
extern const Glyph kGlyphs[];
extern const std::size_t kGlyphCount;

// nullptr when the font has no glyph for `codePoint`.
const Glyph* findGlyph(char32_t codePoint);

}  // namespace dravok::printer
