#include "agent/preview/raster.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "agent/printer/font.h"
#include "common/text/ascii.h"

namespace dravok::preview {

namespace {

class Canvas {
 public:
  explicit Canvas(Bitmap& bitmap) : bitmap_(bitmap) {}

  // Overlapping marks keep the darker dot.
  void dot(int x, int y, std::uint8_t tone) {
    if (x < 0 || y < 0 || x >= bitmap_.width || y >= bitmap_.height) return;
    std::uint8_t& p = bitmap_.pixels[static_cast<std::size_t>(y) * bitmap_.width + x];
    p = std::min(p, tone);
  }

  void block(int x, int y, int w, int h, std::uint8_t tone) {
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) dot(x + dx, y + dy, tone);
  }

  // A dot back to paper: the letters of white-on-black text.
  void clear(int x, int y) {
    if (x < 0 || y < 0 || x >= bitmap_.width || y >= bitmap_.height) return;
    bitmap_.pixels[static_cast<std::size_t>(y) * bitmap_.width + x] = kPaper;
  }

  // A character cell at (x, y), magnified; emphasis strikes every dot once more one dot to the
  // right. A character the font lacks is an outlined box. Reverse burns the whole cell and
  // leaves the glyph's dots white; underline runs along the cell's foot, except in reverse,
  // where the printer does not underline.
  void character(const PrintedCharacter& c, int x, int y, std::uint8_t tone) {
    const int ws = c.widthScale, hs = c.heightScale;
    const int cellWidth = printer::kDotsPerCharacter * ws, cellHeight = printer::kGlyphHeight * hs;
    if (c.reverse) block(x, y, cellWidth, cellHeight, tone);
    if (c.underline > 0 && !c.reverse)
      block(x, y + cellHeight - c.underline, cellWidth, c.underline, tone);
    const printer::Glyph* glyph = c.character ? printer::findGlyph(c.character) : nullptr;
    if (!glyph) return box(x + 1, y + 1, printer::kGlyphWidth * ws - 2, cellHeight - 2, kNote);
    for (int gy = 0; gy < printer::kGlyphHeight; ++gy) {
      for (int gx = 0; gx < printer::kGlyphWidth; ++gx) {
        if (!(glyph->rows[gy] & (0x8000 >> gx))) continue;
        const int w = ws + (c.bold ? 1 : 0);
        if (!c.reverse) {
          block(x + gx * ws, y + gy * hs, w, hs, tone);
          continue;
        }
        for (int dy = 0; dy < hs; ++dy) {
          for (int dx = 0; dx < w; ++dx) clear(x + gx * ws + dx, y + gy * hs + dy);
        }
      }
    }
  }

  void box(int x, int y, int w, int h, std::uint8_t tone) {
    block(x, y, w, 1, tone);
    block(x, y + h - 1, w, 1, tone);
    block(x, y, 1, h, tone);
    block(x + w - 1, y, 1, h, tone);
  }

  // Normal-size characters from `x`, clipped by the paper's edge.
  void label(std::u32string_view text, int x, int y, std::uint8_t tone) {
    for (char32_t c : text) {
      character(PrintedCharacter{c}, x, y, tone);
      x += printer::kDotsPerCharacter;
    }
  }

 private:
  Bitmap& bitmap_;
};

// A label shows no more of an unknown command than its first bytes: the paper ends long before
// the label of a large one would.
constexpr std::size_t kLabelBytes = 64;

std::u32string unknownLabel(std::string_view bytes) {
  std::u32string out = U"[bilinmeyen:";
  for (char b : bytes.substr(0, kLabelBytes)) {
    const auto u = static_cast<unsigned char>(b);
    if (u == 0x1B) {
      out += U" ESC";
    } else if (u == 0x1D) {
      out += U" GS";
    } else {
      out += U' ';
      out += static_cast<char32_t>(kUpperHexDigits[u >> 4]);
      out += static_cast<char32_t>(kUpperHexDigits[u & 0xF]);
    }
  }
  return out + U"]";
}

int lineWidth(const std::vector<PrintedCharacter>& characters) {
  int width = 0;
  for (const auto& c : characters) width += printer::kDotsPerCharacter * c.widthScale;
  return width;
}

void drawLine(Canvas& canvas, const Row& row, int paperWidth, int top, std::uint8_t tone) {
  const int width = lineWidth(row.characters);
  int x = 0;
  if (row.align == Align::centre) x = (paperWidth - width) / 2;
  if (row.align == Align::right) x = paperWidth - width;
  x = std::max(0, x);
  int tallest = 1;
  for (const auto& c : row.characters) tallest = std::max(tallest, c.heightScale);
  const int baseline = top + tallest * printer::kGlyphHeight;
  for (const auto& c : row.characters) {
    canvas.character(c, x, baseline - c.heightScale * printer::kGlyphHeight, tone);
    x += printer::kDotsPerCharacter * c.widthScale;
  }
}

void drawPicture(Canvas& canvas, const Row& row, int paperWidth, int top) {
  const printer::Picture& picture = row.picture;
  int x = 0;
  if (row.align == Align::centre) x = (paperWidth - picture.width) / 2;
  if (row.align == Align::right) x = paperWidth - picture.width;
  x = std::max(0, x);
  for (int y = 0; y < picture.height; ++y) {
    for (int px = 0; px < picture.width; ++px) {
      if (picture.at(px, y)) canvas.dot(x + px, top + y, kInk);
    }
  }
}

void drawCut(Canvas& canvas, int paperWidth, int top, int dots) {
  const int y = top + dots / 2 - 1;
  for (int x = 0; x < paperWidth; x += 14) canvas.block(x, y, 8, 2, kNote);
}

}  // namespace

Bitmap drawReceipt(const PrintedReceipt& receipt) {
  Bitmap bitmap;
  bitmap.width = std::max(receipt.widthDots, printer::kDotsPerCharacter);
  bitmap.height = std::max(receipt.heightDots, 1);
  bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, kPaper);
  Canvas canvas(bitmap);
  const int labelInset = (printer::kLineSpacingDots - printer::kGlyphHeight) / 2;
  int top = 0;
  for (const auto& row : receipt.rows) {
    switch (row.kind) {
      case Row::Kind::text:
        drawLine(canvas, row, bitmap.width, top, kInk);
        break;
      case Row::Kind::unprinted:
        drawLine(canvas, row, bitmap.width, top, kNote);
        break;
      case Row::Kind::feed:
        break;
      case Row::Kind::picture:
        drawPicture(canvas, row, bitmap.width, top);
        break;
      case Row::Kind::cut:
        drawCut(canvas, bitmap.width, top, row.dots);
        break;
      case Row::Kind::drawer:
        canvas.label(U"[çekmece]", 0, top + labelInset, kNote);
        break;
      case Row::Kind::unknown:
        canvas.label(unknownLabel(row.bytes), 0, top + labelInset, kNote);
        break;
      case Row::Kind::notDrawn:
        canvas.label(U"[devamı çizilmedi]", 0, top + labelInset, kNote);
        break;
    }
    top += row.dots;
  }
  return bitmap;
}

}  // namespace dravok::preview
