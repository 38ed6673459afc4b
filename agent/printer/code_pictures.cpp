/*
 * Scales encoded modules up to printer dots and, for barcodes, copies font glyphs in as readable
 * text. The canvas height comes from barcodePictureHeight while barcodePicture places bars and
 * text with its own textBand, so both must keep the same band size. Picture::set drops dots
 * outside the canvas, and that is what cuts a code wider than the paper.
 */
#include "agent/printer/code_pictures.h"

#include <algorithm>

#include "agent/printer/font.h"
#include "agent/printer/geometry.h"

namespace dravok::printer {

namespace {

// One line of normal-size font A characters with its left edge at `x`; the readable text is
// ASCII, and a character the font lacks stays blank.
void drawText(Picture& picture, std::string_view text, int x, int top) {
  for (char c : text) {
    if (const Glyph* glyph = findGlyph(static_cast<unsigned char>(c))) {
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          // Bit 15 is the leftmost dot, so column 0 tests 0x8000 and column 11 tests 0x0010.
          if (glyph->rows[gy] & (0x8000 >> gx)) picture.set(x + gx, top + gy);
        }
      }
    }
    x += kDotsPerCharacter;
  }
}

}  // namespace

int barcodePictureHeight(int barDots, HumanText text) {
  // One band is 24 + 4 = 28 dots, so bars of 80 dots give 80 without text, 108 with one line and
  // 136 with both.
  const int bands = text == HumanText::none ? 0 : text == HumanText::both ? 2 : 1;
  return barDots + bands * (kGlyphHeight + kHumanTextGapDots);
}

Picture qrPicture(const QrCode& code, int moduleDots) {
  Picture picture(code.size * moduleDots, code.size * moduleDots);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Integer division maps a dot back to its module: at 4 dots per module, dots 4 to 7 read
      // module 1.
      if (code.at(x / moduleDots, y / moduleDots)) picture.set(x, y);
    }
  }
  return picture;
}

Picture barcodePicture(const LinearCode& code, int moduleDots, int barDots, HumanText text,
                       int maxWidth) {
  const int barsWidth = static_cast<int>(code.bars.size()) * moduleDots;
  const int textWidth = static_cast<int>(code.humanText.size()) * kDotsPerCharacter;
  const bool above = text == HumanText::above || text == HumanText::both;
  const bool below = text == HumanText::below || text == HumanText::both;
  const int textBand = kGlyphHeight + kHumanTextGapDots;
  // At least one dot wide, even when there are neither bars nor text.
  const int width = std::max(1, std::min(std::max(barsWidth, textWidth), maxWidth));
  Picture picture(width, barcodePictureHeight(barDots, text));

  const int barsLeft = std::max(0, (std::max(barsWidth, textWidth) - barsWidth) / 2);
  const int barsTop = above ? textBand : 0;
  for (std::size_t m = 0; m < code.bars.size(); ++m) {
    if (!code.bars[m]) continue;
    const int left = barsLeft + static_cast<int>(m) * moduleDots;
    for (int y = barsTop; y < barsTop + barDots; ++y) {
      for (int x = left; x < left + moduleDots; ++x) picture.set(x, y);
    }
  }
  // Centred in the uncut width: bars of 190 dots over text of 156 put the text at 17. A cut at
  // maxWidth therefore moves nothing.
  const int textLeft = std::max(0, (std::max(barsWidth, textWidth) - textWidth) / 2);
  if (above) drawText(picture, code.humanText, textLeft, 0);
  if (below) drawText(picture, code.humanText, textLeft, barsTop + barDots + kHumanTextGapDots);
  return picture;
}

}  // namespace dravok::printer
