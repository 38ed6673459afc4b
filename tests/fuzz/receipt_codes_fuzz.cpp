// A receipt line's picture (any bytes as the PNG or JPEG), barcode (any bytes as its data, for
// each type) or QR code (any bytes as its text): it is refused with a reason, or the printer's
// model reads every byte the builder sends, the picture fits the paper, and a code sent as a
// picture looks exactly like the printer's own.
//
// Input: a selector byte (bits 0-2: picture, six barcode types, QR; bit 6: a text below it;
// bit 7: codes as pictures), a byte for the paper width and alignment, then the payload.
#include <boost/beast/core/detail/base64.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/raster.h"
#include "agent/print/escpos.h"
#include "agent/print/receipt_image.h"
#include "agent/printer/symbologies.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace print = dravok::print;
namespace preview = dravok::preview;
namespace printer = dravok::printer;

std::string toBase64(std::string_view bytes) {
  namespace base64 = boost::beast::detail::base64;
  std::string out(base64::encoded_size(bytes.size()), '\0');
  out.resize(base64::encode(out.data(), bytes.data(), bytes.size()));
  return out;
}

preview::Bitmap drawn(const std::string& bytes, int paper) {
  return preview::drawReceipt(preview::readEscPos(bytes, paper));
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned selector = data[0];
  const std::int64_t widths[] = {32, 42, 48};
  const std::string_view payload(reinterpret_cast<const char*>(data) + 2, size - 2);

  print::Line line;
  line.align = std::string(1, "lcr"[(data[1] / 3) % 3]);
  if (selector & 0x40) line.text = "Altında yazı";
  const unsigned kind = selector & 0x07;
  if (kind == 0) {
    line.image = toBase64(payload);
  } else if (kind == 7) {
    line.qr = std::string(payload);
  } else {
    // Every symbology of the table in turn (kinds 1 to 6).
    const auto symbologies = printer::symbologies();
    line.barcode = std::string(payload);
    line.barcodeType = std::string(symbologies[(kind - 1) % symbologies.size()].name);
  }
  print::PrintJob job;
  job.width = widths[data[1] % 3];
  job.lines = {line};
  job.codesAsImage = (selector & 0x80) != 0;
  const int paper = print::paperDots(job.width);

  const print::Receipt receipt = print::buildReceipt(job);
  if (!receipt.problems.empty()) {
    FUZZ_CHECK(receipt.problems.size() == 1 && receipt.problems[0].line == 1);
    FUZZ_CHECK(!receipt.problems[0].message.empty());
    return 0;
  }

  const preview::PrintedReceipt printed = preview::readEscPos(receipt.bytes, paper);
  int pictureDots = 0;
  for (const auto& row : printed.rows) {
    FUZZ_CHECK(row.kind != preview::Row::Kind::unknown &&
               row.kind != preview::Row::Kind::unprinted);
    if (row.kind != preview::Row::Kind::picture) continue;
    FUZZ_CHECK(row.picture.width > 0 && row.picture.width <= paper);
    FUZZ_CHECK(row.picture.height > 0 && row.dots == row.picture.height);
    pictureDots += row.picture.height;
  }
  // An empty payload makes a line of text only; anything accepted makes a picture.
  FUZZ_CHECK(payload.empty() == (pictureDots == 0));
  if (kind == 0 && !payload.empty()) {
    const auto picture = print::decodeImage(line.image, paper);
    FUZZ_CHECK(picture && picture->width <= paper && picture->height <= print::kMaxImageDots);
    FUZZ_CHECK(pictureDots == picture->height);
  } else if (kind != 0 && !payload.empty() && !job.codesAsImage) {
    job.codesAsImage = true;
    const print::Receipt asPictures = print::buildReceipt(job);
    FUZZ_CHECK(asPictures.problems.empty());
    FUZZ_CHECK(drawn(asPictures.bytes, paper).pixels == drawn(receipt.bytes, paper).pixels);
  }
  return 0;
}
