/*
 * Turns a line's QR code, barcode or image into content sized for a paper width in dots, or into
 * an error saying why it cannot. lineContent refuses contradictory fields first, then calls the
 * one builder that matches. The barcode and QR builders fail with plain text, which it wraps as an
 * invalid-line error; image errors keep the kind they came with. Nothing is kept between calls.
 */
#include "agent/print/line_content.h"

#include <algorithm>

#include "agent/print/receipt_image.h"

namespace dravok::print {

namespace {

// GS k carries the length of its data in one byte. zint's own limits (60 characters of
// Code 128, 85 of Code 39) keep within it today; the command must not depend on that.
constexpr std::size_t kMaxBarcodeBytes = 255;

// For Code 128 data of "A{1" this gives 2 + 3 + 1 = 6 bytes.
std::size_t barcodeBytes(const printer::LinearCode& code) {
  if (code.symbology != printer::Symbology::code128) return code.data.size();
  // "{B" first, every "{" doubled.
  return 2 + code.data.size() + std::count(code.data.begin(), code.data.end(), '{');
}

Result<LineContent> barcodeContent(const Line& line, int paperDots) {
  if (line.barcodeType.empty()) return Error{"barkodun türü (“barcode_type”) eksik"};
  const printer::SymbologyInfo* symbology = printer::symbologyNamed(line.barcodeType);
  if (!symbology) {
    return Error{"bilinmeyen barkod türü “" + line.barcodeType + "” (" + printer::symbologyNames() +
                 " olmalı)"};
  }
  auto code = printer::encodeLinear(symbology->symbology, line.barcode);
  if (!code) return code.error();
  const std::string title(symbology->title);
  if (barcodeBytes(*code) > kMaxBarcodeBytes) return Error{title + " için veri çok uzun"};
  // The widest bars that fit: three dots per module, else two; one is too thin to scan.
  const int modules = static_cast<int>(code->bars.size());
  // On 576 dots, 150 modules get 3 dots each (450), 250 get 2 (500), and 300 are refused, needing
  // 600 even at 2.
  for (int moduleDots : {3, 2}) {
    if (modules * moduleDots <= paperDots) return LineContent{BarcodeContent{*code, moduleDots}};
  }
  return Error{title + " kağıda sığmıyor: " + std::to_string(modules * 2) + " nokta, kağıt " +
               std::to_string(paperDots) + " nokta"};
}

Result<LineContent> qrContent(const Line& line, int paperDots) {
  auto code = printer::encodeQr(line.qr, printer::QrLevel::medium);
  if (!code) return code.error();
  // Taken before the next line moves the code away.
  const int moduleDots = qrModuleDots(code->size, paperDots);
  return LineContent{QrContent{std::move(*code), moduleDots}};
}

}  // namespace

int qrModuleDots(int size, int paperDots) {
  // Multiplied before dividing, since 320 / 576 alone is 0 in integers. Paper of 384 dots gives
  // 213, so a size of 25 gets 8 dots per module.
  const int widest = 320 * paperDots / 576;
  // A size of 0 must not divide by zero.
  return std::clamp(widest / std::max(size, 1), 1, 16);
}

Result<LineContent, LineError> lineContent(const Line& line, int paperDots) {
  const auto invalid = [](std::string message) {
    return LineError{LineError::Kind::invalid, std::move(message)};
  };
  const auto code = [&](Result<LineContent> content) -> Result<LineContent, LineError> {
    if (!content) return invalid(content.error().message);
    return std::move(*content);
  };
  const int kinds = !line.qr.empty() + !line.barcode.empty() + !line.image.empty();
  if (kinds > 1)
    return invalid(
        "bir satır “qr”, “barcode” ve “image” anahtarlarından yalnızca birini taşıyabilir");
  // Unchecked, such a line could pass as one without a barcode, its type ignored.
  if (!line.barcodeType.empty() && line.barcode.empty()) {
    return invalid("“barcode_type” verilmiş ama “barcode” boş");
  }
  if (!line.qr.empty()) return code(qrContent(line, paperDots));
  if (!line.barcode.empty()) return code(barcodeContent(line, paperDots));
  if (!line.image.empty()) {
    auto picture = decodeImage(line.image, paperDots);
    if (!picture) return picture.error();
    return LineContent{std::move(*picture)};
  }
  // A line with none of the three is no error.
  return LineContent{};
}

}  // namespace dravok::print
