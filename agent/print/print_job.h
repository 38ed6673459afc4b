#pragma once
// The receipt request of the web application, as decoded from the body of /print and /drawer.

#include <cstdint>
#include <string>
#include <vector>

#include "common/json/json_codec.h"

namespace dravok::print {

// Every member has an initializer, so a line can be written with only the keys it uses.
struct Line {
  std::string text{};       // UTF-8, may be empty
  std::string align{};      // exactly "c" centres, exactly "r" aligns right, anything else left
  bool bold = false;        // emphasised
  bool doubleSize = false;  // double width and height
  bool underline = false;   // underlined text
  bool reverse = false;     // white text on black
  // At most one of the three below: the line is then that code or picture, aligned by `align`,
  // with its text, when there is any, printed as a line below it.
  std::string qr{};           // UTF-8 text of a QR code
  std::string barcode{};      // the data of a barcode of type `barcodeType`
  std::string barcodeType{};  // "ean13", "ean8", "upca", "code39", "code128" or "itf"
  std::string image{};        // a PNG or JPEG picture as base64 text
};

struct PrintJob {
  std::string printer;        // the spooler's queue name
  std::int64_t width = 0;     // 32, 42 or 48 characters; anything else means 48
  std::int64_t codepage = 0;  // ESC t number, also selects the text encoding
  bool cut = false;
  bool drawer = false;
  std::vector<Line> lines;
  std::int64_t copies = 0;    // 1 to 5; anything else means 1
  bool codesAsImage = false;  // QR codes and barcodes sent as raster images
  // Kept for the printer this many seconds (1 to 86,400) when it cannot print now; 0: not kept.
  std::int64_t holdSeconds = 0;
};

}  // namespace dravok::print

template <>
struct dravok::JsonRecord<dravok::print::Line> {
  static constexpr auto fields = std::make_tuple(
      jsonField("t", &print::Line::text), jsonField("a", &print::Line::align),
      jsonField("b", &print::Line::bold), jsonField("h", &print::Line::doubleSize),
      jsonField("u", &print::Line::underline), jsonField("i", &print::Line::reverse),
      jsonField("qr", &print::Line::qr), jsonField("barcode", &print::Line::barcode),
      jsonField("barcode_type", &print::Line::barcodeType),
      jsonField("image", &print::Line::image));
};

template <>
struct dravok::JsonRecord<dravok::print::PrintJob> {
  static constexpr auto fields = std::make_tuple(
      jsonField("printer", &print::PrintJob::printer), jsonField("width", &print::PrintJob::width),
      jsonField("codepage", &print::PrintJob::codepage), jsonField("cut", &print::PrintJob::cut),
      jsonField("drawer", &print::PrintJob::drawer), jsonField("lines", &print::PrintJob::lines),
      jsonField("copies", &print::PrintJob::copies),
      jsonField("codes_as_image", &print::PrintJob::codesAsImage),
      jsonField("hold_seconds", &print::PrintJob::holdSeconds));
};
