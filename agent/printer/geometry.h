#pragma once
// The receipt printer's paper in dots: 8 dots per millimetre.

namespace dravok::printer {

// 12 dots per character of font A.
inline constexpr int kDotsPerCharacter = 12;
// The printer's line spacing after ESC @: 3.75 mm.
inline constexpr int kLineSpacingDots = 30;

}  // namespace dravok::printer
