// Bytes on their way to the printer, read back and drawn by the receipt preview: any stream ends
// in rows that fill the picture exactly, no printed line, code or raster image is wider than
// the paper, and the picture stays within its length limit. The length read on a byte at a time
// as the stream is written is the length drawn.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/raster.h"
#include "tests/fuzz/fuzz_check.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  namespace preview = dravok::preview;
  namespace printer = dravok::printer;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The paper width from the first byte: 32, 42 or 48 characters.
  const int widths[] = {32, 42, 48};
  const int widthDots = widths[size ? data[0] % 3 : 2] * printer::kDotsPerCharacter;
  const preview::PrintedReceipt receipt = preview::readEscPos(bytes, widthDots);

  int sum = 0;
  for (const auto& row : receipt.rows) {
    FUZZ_CHECK(row.dots >= 0);
    sum += row.dots;
    int lineWidth = 0;
    for (const auto& c : row.characters) {
      FUZZ_CHECK(c.widthScale >= 1 && c.widthScale <= 8 && c.heightScale >= 1 &&
                 c.heightScale <= 8);
      lineWidth += printer::kDotsPerCharacter * c.widthScale;
    }
    FUZZ_CHECK(lineWidth <= widthDots);
    if (row.kind == preview::Row::Kind::picture) {
      const printer::Picture& p = row.picture;
      FUZZ_CHECK(p.width > 0 && p.width <= widthDots && row.dots == p.height);
      FUZZ_CHECK(p.dots.size() == static_cast<std::size_t>(p.width) * p.height);
    }
    FUZZ_CHECK(row.kind != preview::Row::Kind::unknown || !row.bytes.empty());
  }
  FUZZ_CHECK(sum == receipt.heightDots);
  FUZZ_CHECK(receipt.heightDots <= preview::kMaxHeightDots + printer::kLineSpacingDots);

  preview::PaperLength length(widthDots);
  for (std::size_t n = 0; n <= size; ++n) length.readOn(bytes.substr(0, n));
  length.end(bytes);
  FUZZ_CHECK(length.dots() == receipt.heightDots);
  FUZZ_CHECK(length.fits() ==
             (receipt.rows.empty() || receipt.rows.back().kind != preview::Row::Kind::notDrawn));

  const preview::Bitmap bitmap = preview::drawReceipt(receipt);
  FUZZ_CHECK(bitmap.width == widthDots);
  FUZZ_CHECK(static_cast<std::size_t>(bitmap.width) * bitmap.height == bitmap.pixels.size());
  return 0;
}
