// The preview of QR codes, barcodes, raster pictures, underline and reverse: what the reader
// makes of the commands, and that a receipt sending its codes as pictures looks the same.
#include <gtest/gtest.h>

#include <string>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/raster.h"
#include "agent/print/escpos.h"
#include "agent/print/line_content.h"
#include "agent/printer/code_pictures.h"
#include "tests/unit/agent/preview/receipt_jobs.h"

namespace dravok::preview {
namespace {

using namespace std::string_literals;
using Kind = Row::Kind;

std::vector<Kind> kinds(const PrintedReceipt& r) {
  std::vector<Kind> out;
  for (const auto& row : r.rows) out.push_back(row.kind);
  return out;
}

print::PrintJob codesJob(std::int64_t width, const std::string& align, bool asImage) {
  print::PrintJob j = job(width, 13, {});
  j.codesAsImage = asImage;
  j.lines = {
      {.text = "e-Arşiv", .align = align, .qr = "https://örnek.com.tr/e-arsiv?no=ÇĞ-42"},
      {.align = align, .barcode = "400638133393", .barcodeType = "ean13"},
      {.align = align, .barcode = "9638507", .barcodeType = "ean8"},
      {.align = align, .barcode = "03600029145", .barcodeType = "upca"},
      {.text = "Hediye", .align = align, .barcode = "CEK-42", .barcodeType = "code39"},
      {.align = align, .barcode = "Gift {42}", .barcodeType = "code128"},
      {.align = align, .barcode = "1234567890", .barcodeType = "itf"},
  };
  return j;
}

PrintedReceipt read(const print::PrintJob& j) {
  return readEscPos(print::buildEscPos(j), print::paperDots(j.width));
}

TEST(CodesPreview, CodesAsPicturesLookExactlyLikeThePrintersOwnCodes) {
  for (const std::int64_t width : {32, 42, 48}) {
    for (const std::string align : {"l", "c", "r"}) {
      const Bitmap native = drawReceipt(read(codesJob(width, align, false)));
      const Bitmap pictures = drawReceipt(read(codesJob(width, align, true)));
      ASSERT_EQ(native.width, pictures.width);
      ASSERT_EQ(native.height, pictures.height) << width << " " << align;
      EXPECT_TRUE(native.pixels == pictures.pixels) << width << " " << align;
    }
  }
}

TEST(CodesPreview, ACodeIsAPictureRowOfTheSizeThePrinterMakes) {
  const PrintedReceipt r = read(codesJob(48, "c", false));
  ASSERT_EQ(kinds(r), (std::vector<Kind>{Kind::picture, Kind::text, Kind::picture, Kind::picture,
                                         Kind::picture, Kind::picture, Kind::text, Kind::picture,
                                         Kind::picture, Kind::feed}));
  const Row& qr = r.rows[0];
  const auto code =
      printer::encodeQr("https://örnek.com.tr/e-arsiv?no=ÇĞ-42", printer::QrLevel::medium);
  ASSERT_TRUE(code);
  EXPECT_EQ(qr.align, Align::centre);
  EXPECT_EQ(qr.picture.width, code->size * print::qrModuleDots(code->size, 576));
  EXPECT_EQ(qr.picture, printer::qrPicture(*code, print::qrModuleDots(code->size, 576)));
  // EAN-13: 95 modules of three dots, 80 dots of bars, the digits below.
  const Row& ean = r.rows[2];
  EXPECT_EQ(ean.picture.width, 95 * 3);
  EXPECT_EQ(ean.picture.height, 80 + printer::kHumanTextGapDots + 24);
  EXPECT_EQ(ean.dots, ean.picture.height);
}

TEST(CodesPreview, CommandsThePrinterWouldNotPrintAreShownAsUnknown) {
  const std::string upcE =
      "\x1d\x6b\x42\x06"
      "123456"s;
  const std::string nulForm =
      "\x1d\x6b\x02"
      "4006381333931\0"s;
  const std::string badCheck =
      "\x1d\x6b\x43\x0d"
      "4006381333932"s;
  const std::string setA =
      "\x1d\x6b\x49\x05{A"
      "ABC"s;
  const std::string wide = "\x1d\x77\x06\x1d\x6b\x49\x16{B" + std::string(20, 'X');
  const std::string qrUnstored = "\x1d\x28\x6b\x03\x00\x31\x51\x30"s;
  const std::string qrModel1 =
      "\x1d\x28\x6b\x04\x00\x31\x41\x31\x00\x1d\x28\x6b\x04\x00\x31\x50\x30X\x1d\x28\x6b\x03\x00\x31\x51\x30"s;
  const std::string otherSymbol = "\x1d\x28\x6b\x03\x00\x30\x43\x03"s;  // PDF417
  const std::string rasterCut = "\x1d\x76\x30\x00\x02\x00\x02\x00\xff"s;
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Kind> rows;
  } cases[] = {
      {"UPC-E", upcE, {Kind::unknown}},
      {"the NUL-terminated form", nulForm, {Kind::unknown}},
      {"a wrong check digit", badCheck, {Kind::unknown}},
      {"Code 128 in code set A", setA, {Kind::unknown}},
      {"a barcode wider than the paper (255 modules of six dots)", wide, {Kind::unknown}},
      {"printing a QR code never stored", qrUnstored, {Kind::unknown}},
      {"a model 1 QR code", qrModel1, {Kind::unknown}},
      {"another two-dimensional symbol", otherSymbol, {Kind::unknown}},
      {"a raster image cut short", rasterCut, {Kind::unknown}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kinds(readEscPos(c.bytes, 576)), c.rows) << c.what;
  }
}

TEST(CodesPreview, RasterImagesAreDrawnDotForDotAndScaledByTheirMode) {
  // Two bytes across, two rows: a diagonal pair of dots in each row.
  const std::string data = "\x80\x01\x40\x02"s;
  const struct {
    char mode;
    int width, height;
  } cases[] = {{0, 16, 2}, {1, 32, 2}, {2, 16, 4}, {3, 32, 4}, {'0', 16, 2}, {'3', 32, 4}};
  for (const auto& c : cases) {
    const std::string bytes = "\x1d\x76\x30"s + c.mode + "\x02\x00\x02\x00"s + data;
    const PrintedReceipt r = readEscPos(bytes, 576);
    ASSERT_EQ(kinds(r), std::vector<Kind>{Kind::picture}) << int(c.mode);
    const printer::Picture& p = r.rows[0].picture;
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const int across = c.width / 16, down = c.height / 2;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const int dot = x / across, row = y / down;
        const bool expected =
            (row == 0 && (dot == 0 || dot == 15)) || (row == 1 && (dot == 1 || dot == 14));
        ASSERT_EQ(p.at(x, y), expected) << int(c.mode) << " at " << x << "," << y;
      }
    }
  }
  // A picture longer than the drawn paper ends the drawing.
  const std::string tall = "\x1d\x76\x30\x00\x01\x00\x00\x48"s + std::string(0x4800, '\xff');
  EXPECT_EQ(kinds(readEscPos(tall, 576)), std::vector<Kind>{Kind::notDrawn});
}

TEST(CodesPreview, UnderlineAndReverseAreDrawn) {
  const auto inkIn = [](const Bitmap& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += b.at(x, y) == kInk;
    return n;
  };
  // "-" has ink only across its middle; underline adds the cell's foot, reverse fills the cell
  // but for the dash itself.
  const Bitmap plain = drawReceipt(readEscPos("-\n"s, 384));
  const Bitmap under = drawReceipt(readEscPos("\x1b\x2d\x01-\n"s, 384));
  const Bitmap thick = drawReceipt(readEscPos("\x1b\x2d\x02-\n"s, 384));
  const Bitmap reverse = drawReceipt(readEscPos("\x1d\x42\x01-\n"s, 384));
  EXPECT_EQ(inkIn(plain, 0, 23, 12, 1), 0);
  EXPECT_EQ(inkIn(under, 0, 23, 12, 1), 12);
  EXPECT_EQ(inkIn(under, 0, 0, 12, 24) - inkIn(plain, 0, 0, 12, 24), 12);
  EXPECT_EQ(inkIn(thick, 0, 0, 12, 24) - inkIn(plain, 0, 0, 12, 24), 24);
  EXPECT_EQ(inkIn(reverse, 0, 0, 12, 24), 12 * 24 - inkIn(plain, 0, 0, 12, 24));
  EXPECT_EQ(inkIn(reverse, 12, 0, 12, 24), 0) << "the line feed itself is not reversed";
}

}  // namespace
}  // namespace dravok::preview
