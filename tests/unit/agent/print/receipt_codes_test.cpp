// The bytes of receipt lines that hold a QR code, a barcode or a picture, the text modes beside
// bold and double size, and the refusal of every line the printer could not print.
#include <gtest/gtest.h>

#include <string>

#include "agent/print/escpos.h"
#include "agent/print/line_content.h"
#include "tests/unit/agent/print/hex_text.h"
#include "tests/unit/agent/print/picture_files.h"

namespace dravok::print {
namespace {

// Each test turns a small print job into printer bytes and compares them, written as spaced hex,
// with the sequence it expects. The job helper builds the PrintJob; buildReceipt is called where
// the problems matter as well, and buildEscPos where the bytes are enough. A whole expected
// receipt is the shared head, the alignment and commands of its lines, then the shared tail, so a
// stray or misplaced byte fails the test. The refusal tests read the problems instead, by line
// number and exact message. Beyond the constant head and tail the tests share no state and can run
// in any order.
std::string hexOf(std::string_view text) {
  return hex(text);
}

// Width counts characters, not dots: the cases below treat 48 as 576 dots and 32 as 384, twelve
// dots a character. The printer name is the same for every job and has no part in the expected
// bytes.
PrintJob job(std::int64_t width, std::vector<Line> lines, bool codesAsImage = false) {
  PrintJob j;
  j.printer = "Fiş";
  j.width = width;
  j.lines = std::move(lines);
  j.codesAsImage = codesAsImage;
  return j;
}

// ESC @ resets the printer, so modes left by an earlier receipt do not carry over. Neither
// constant has a space at its ends; the tests add the separators.
const std::string kHead = "1B 40";
// Alignment goes back to left before the four-line feed, whatever the last line used.
const std::string kTail = "1B 61 00 1B 64 04";

TEST(ReceiptCodes, AQrCodeIsMadeByThePrinterAndSizedForThePaper) {
  // "https://e.tr/1" (14 bytes) is a version 1 code at level M: 21 modules.
  const std::string url = "https://e.tr/1";
  // The module is the largest whole number of dots that keeps 21 modules within the limit for the
  // paper. On 576 dots that limit is 320, giving 15 (315 dots); on 504 it is 280, giving 13 (273);
  // on 384 it is 213, giving 10 (210). Width 80 expects the same size as 48.
  const struct {
    std::int64_t width;
    const char* moduleHex;
  } cases[] = {{48, "0F"}, {42, "0D"}, {32, "0A"}, {80, "0F"}};
  for (const auto& c : cases) {
    const Receipt r = buildReceipt(job(c.width, {{.align = "c", .qr = url}}));
    EXPECT_TRUE(r.problems.empty());
    // The length in the store command is low byte first and counts three parameter bytes besides
    // the data: 14 + 3 = 17, hence 11 00. Storing comes before printing, because the print command
    // carries no data of its own.
    EXPECT_EQ(hex(r.bytes), kHead + " 1B 61 01 " +
                                "1D 28 6B 04 00 31 41 32 00 "  // model 2
                                "1D 28 6B 03 00 31 43 " +
                                c.moduleHex +                // module size
                                " 1D 28 6B 03 00 31 45 31 "  // level M
                                "1D 28 6B 11 00 31 50 30 " +
                                hexOf(url) +                          // stored
                                " 1D 28 6B 03 00 31 51 30 " + kTail)  // printed
        << "width " << c.width;
  }
}

TEST(ReceiptCodes, EveryQrVersionIsThirtyToFortyMillimetresWideOnWidePaper) {
  for (int version = 1; version <= 40; ++version) {
    const int size = 17 + 4 * version;
    for (const int paper : {576, 504, 384}) {
      // 40 mm at 8 dots per millimetre is 320 dots on 576-dot paper, and narrower paper scales it:
      // 280 on 504, 213 on 384 after integer division.
      const int widest = 320 * paper / 576;
      const int dots = qrModuleDots(size, paper) * size;
      EXPECT_LE(dots, std::max(widest, size)) << "version " << version << " on " << paper;
      // 30 mm is 240 dots at 8 dots per millimetre; each step of module size costs `size`.
      if (size <= widest / 3) {
        // When at least three dots per module fit, rounding down to whole dots loses less than a
        // quarter of the width. Version 16 comes close on 576 dots: 81 modules take 3 dots each,
        // 243 against a floor of 240.
        EXPECT_GE(dots, widest * 3 / 4) << "version " << version;
      }
    }
  }
}

TEST(ReceiptCodes, EachBarcodeTypeWithItsCheckDigitAndReadableText) {
  // The last two commands have the printer write the readable text below the bars and choose its
  // font.
  const std::string setup = "1D 68 50 1D 77 03 1D 48 02 1D 66 00";  // 80 dots tall, 3 per module
  const struct {
    const char* type;
    std::string data;
    // The byte after the type is the length of what is sent, not of what was given: twelve EAN-13
    // digits gain their check digit and go out as 0D, thirteen. Code 128 data starts with {B to
    // select code set B, and a literal brace is doubled, so four characters become seven bytes.
    std::string command;
  } cases[] = {
      {"ean13", "400638133393", "1D 6B 43 0D " + hexOf("4006381333931")},
      {"ean13", "4006381333931", "1D 6B 43 0D " + hexOf("4006381333931")},
      {"ean8", "9638507", "1D 6B 44 08 " + hexOf("96385074")},
      {"ean8", "96385074", "1D 6B 44 08 " + hexOf("96385074")},
      {"upca", "03600029145", "1D 6B 41 0C " + hexOf("036000291452")},
      {"code39", "CEK-42 $/+%.", "1D 6B 45 0C " + hexOf("CEK-42 $/+%.")},
      {"itf", "1234567890", "1D 6B 46 0A " + hexOf("1234567890")},
      {"code128", "Ab{1", "1D 6B 49 07 " + hexOf("{BAb{{1")},
  };
  for (const auto& c : cases) {
    const Receipt r =
        buildReceipt(job(48, {{.align = "r", .barcode = c.data, .barcodeType = c.type}}));
    EXPECT_TRUE(r.problems.empty()) << c.type << " " << c.data;
    EXPECT_EQ(hex(r.bytes), kHead + " 1B 61 02 " + setup + " " + c.command + " " + kTail)
        << c.type << " " << c.data;
  }
}

TEST(ReceiptCodes, ALongBarcodeNarrowsItsBarsToFitThePaper) {
  // 20 characters of Code 128 are 255 modules: too wide at three dots, 510 dots at two.
  const Receipt wide =
      buildReceipt(job(48, {{.barcode = "GIFT-2027-0000000042", .barcodeType = "code128"}}));
  // At three dots the bars would need 765 dots, more than the 576 available, so the width drops to
  // two.
  ASSERT_TRUE(wide.problems.empty());
  EXPECT_NE(hex(wide.bytes).find("1D 77 02"), std::string::npos);
  const Receipt narrow =
      buildReceipt(job(32, {{.barcode = "GIFT-2027-0000000042", .barcodeType = "code128"}}));
  // One dot per module would need only 255 dots and fit, yet the line is refused: two dots is the
  // narrowest bar accepted. The assertion stops the test before an empty list is indexed.
  ASSERT_EQ(narrow.problems.size(), 1u);
  EXPECT_EQ(narrow.problems[0].message, "Code 128 kağıda sığmıyor: 510 nokta, kağıt 384 nokta");
}

TEST(ReceiptCodes, TextModesAndTheTextBelowACode) {
  const struct {
    const char* what;
    Line line;
    // Expected bytes between head and tail. The member shares its name with the hex function
    // called in the loop.
    std::string hex;
  } cases[] = {
      {"underline", {.text = "A", .underline = true}, "1B 61 00 1B 2D 01 41 0A 1B 2D 00"},
      {"reverse", {.text = "A", .reverse = true}, "1B 61 00 1D 42 01 41 0A 1D 42 00"},
      {"all four modes: on in order, off in the reverse order",
       {.text = "A", .bold = true, .doubleSize = true, .underline = true, .reverse = true},
       "1B 61 00 1B 45 01 1D 21 11 1B 2D 01 1D 42 01 41 0A 1D 42 00 1B 2D 00 1D 21 00 1B 45 00"},
      {"a barcode's text prints below it with its modes",
       {.text = "Hediye", .align = "c", .bold = true, .barcode = "12", .barcodeType = "itf"},
       "1B 61 01 1D 68 50 1D 77 03 1D 48 02 1D 66 00 1D 6B 46 02 31 32 1B 45 01 " +
           hexOf("Hediye") + " 0A 1B 45 00"},
      {"a code without text adds no line feed",
       {.barcode = "12", .barcodeType = "itf"},
       "1B 61 00 1D 68 50 1D 77 03 1D 48 02 1D 66 00 1D 6B 46 02 31 32"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(buildEscPos(job(48, {c.line}))), kHead + " " + c.hex + " " + kTail) << c.what;
  }
}

TEST(ReceiptCodes, APictureIsSentInBandsOfAtMost256Rows) {
  const std::string black = test::base64(test::greyPng(8, 300, 0));
  const std::string bytes = buildEscPos(job(48, {{.image = black}}));
  // The raster header gives the width in bytes and the height in rows, both low byte first: 00 01
  // is 256 rows, and the 44 left of 300 are 2C 00.
  const std::string first = "1D 76 30 00 01 00 00 01 " + hex(std::string(256, '\xFF'));
  const std::string second = "1D 76 30 00 01 00 2C 00 " + hex(std::string(44, '\xFF'));
  EXPECT_EQ(hex(bytes), kHead + " 1B 61 00 " + first + " " + second + " " + kTail);
}

TEST(ReceiptCodes, APicturesDotsLandWhereItsAlignmentPutsThem) {
  // Ten dots are two bytes across; the printer aligns the sixteen, so the ten sit inside them
  // where the ten themselves would be aligned on 576 dots: centred from dot 283 of the paper,
  // right-aligned in its last ten dots.
  const std::string ten = test::base64(test::greyPng(10, 1, 0));
  const struct {
    const char* align;
    // Centring sixteen dots on 576 starts them at dot 280, so three blank dots bring the picture
    // to 283: 1F F8. Right alignment needs six blank dots in front: 03 FF.
    const char* row;
  } cases[] = {{"l", "FF C0"}, {"c", "1F F8"}, {"r", "03 FF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(hex(buildEscPos(job(48, {{.align = c.align, .image = ten}}))),
              kHead + " 1B 61 0" +
                  (c.align[0] == 'l'   ? "0"
                   : c.align[0] == 'c' ? "1"
                                       : "2") +
                  " 1D 76 30 00 02 00 01 00 " + c.row + " " + kTail)
        << c.align;
  }
}

TEST(ReceiptCodes, CodesAsImagesSendRasterInsteadOfCodeCommands) {
  const std::vector<Line> lines{{.align = "c", .qr = "https://e.tr/1"},
                                {.barcode = "400638133393", .barcodeType = "ean13"}};
  const std::string native = buildEscPos(job(48, lines));
  const std::string image = buildEscPos(job(48, lines, /*codesAsImage=*/true));
  // Finding both commands in the native bytes proves the search patterns, so their absence from
  // the image bytes below means something.
  EXPECT_NE(native.find("\x1d\x28\x6b"), std::string::npos);
  EXPECT_NE(native.find("\x1d\x6b\x43"), std::string::npos);
  EXPECT_EQ(image.find("\x1d\x28\x6b"), std::string::npos);
  EXPECT_EQ(image.find("\x1d\x6b"), std::string::npos);
  // The QR code: 21 modules of 15 dots, 315 dots in 40 bytes across, in two bands.
  EXPECT_NE(image.find(std::string("\x1d\x76\x30\x00\x28\x00\x00\x01", 8)), std::string::npos);
  // The second band holds the remaining 315 - 256 = 59 rows, 3B 00. The explicit length of 8 keeps
  // the zero bytes, which would otherwise end the string early.
  EXPECT_NE(image.find(std::string("\x1d\x76\x30\x00\x28\x00\x3b\x00", 8)), std::string::npos);
}

TEST(ReceiptCodes, EveryInvalidLineIsRefusedWithItsNumberAndFault) {
  const struct {
    Line line;
    // The text must match exactly. A character outside ASCII is named whole, not by its first
    // byte, and a control character by its code. The QR case is one byte past the 2331 that
    // version 40 holds at level M.
    const char* message;
  } cases[] = {
      {{.qr = "a", .barcode = "1", .barcodeType = "itf"},
       "bir satır “qr”, “barcode” ve “image” anahtarlarından yalnızca birini taşıyabilir"},
      {{.text = "x", .barcodeType = "ean13"}, "“barcode_type” verilmiş ama “barcode” boş"},
      {{.barcode = "123"}, "barkodun türü (“barcode_type”) eksik"},
      {{.barcode = "123", .barcodeType = "EAN13"},
       "bilinmeyen barkod türü “EAN13” (ean13, ean8, upca, code39, code128 ya da itf olmalı)"},
      {{.barcode = "4006381333932", .barcodeType = "ean13"},
       "EAN-13 kontrol hanesi yanlış: son hane 1 olmalı"},
      {{.barcode = "40063813339A", .barcodeType = "ean13"}, "EAN-13 yalnızca rakam taşır"},
      {{.barcode = "12345", .barcodeType = "ean8"},
       "EAN-8 7 ya da 8 rakam olmalı (5 rakam verildi)"},
      {{.barcode = "0360002914521", .barcodeType = "upca"},
       "UPC-A 11 ya da 12 rakam olmalı (13 rakam verildi)"},
      {{.barcode = "96385075", .barcodeType = "ean8"},
       "EAN-8 kontrol hanesi yanlış: son hane 4 olmalı"},
      {{.barcode = "12345", .barcodeType = "itf"},
       "ITF çift sayıda rakam olmalı (5 rakam verildi)"},
      {{.barcode = "12 34", .barcodeType = "itf"}, "ITF yalnızca rakam taşır"},
      {{.barcode = "cek-42", .barcodeType = "code39"},
       "Code 39 bu karakteri taşımaz: “c” (büyük harf, rakam, boşluk ve - . $ / + %)"},
      {{.barcode = "ÇEK", .barcodeType = "code39"},
       "Code 39 bu karakteri taşımaz: “Ç” (büyük harf, rakam, boşluk ve - . $ / + %)"},
      {{.barcode = "Hediye çeki", .barcodeType = "code128"},
       "Code 128 yalnızca yazdırılabilir ASCII karakterleri taşır: “ç”"},
      {{.barcode = "a\tb", .barcodeType = "code128"},
       "Code 128 yalnızca yazdırılabilir ASCII karakterleri taşır: kod 9"},
      {{.barcode = std::string(86, 'A'), .barcodeType = "code39"},
       "Code 39 için veri çok uzun ya da geçersiz"},
      {{.barcode = std::string(61, '{'), .barcodeType = "code128"},
       "Code 128 için veri çok uzun ya da geçersiz"},
      {{.qr = std::string(2332, 'a')}, "QR kodu için metin çok uzun (2332 bayt)"},
      {{.image = "resim"}, "resim base64 değil"},
  };
  for (const auto& c : cases) {
    // The faulty line is the second: the number counts from one.
    const Receipt r = buildReceipt(job(48, {{.text = "Fiş"}, c.line}));
    // Exactly one problem per line, even where two rules are broken: the first case also has an
    // odd number of ITF digits, but only the clash of keys is reported.
    ASSERT_EQ(r.problems.size(), 1u) << c.message;
    EXPECT_EQ(r.problems[0].line, 2u);
    EXPECT_EQ(r.problems[0].message, c.message);
  }
}

TEST(ReceiptCodes, TheRefusalNamesEveryFaultyLine) {
  const Receipt r = buildReceipt(job(48, {{.barcode = "1", .barcodeType = "itf"},
                                          {.text = "Toplam"},
                                          {.qr = std::string(3000, 'x')}}));
  // The valid second line adds nothing to the message, and the later fault keeps its own number,
  // 3.
  EXPECT_EQ(problemMessage(r.problems),
            "Satır 1: ITF çift sayıda rakam olmalı (1 rakam verildi); "
            "Satır 3: QR kodu için metin çok uzun (3000 bayt)");
}

}  // namespace
}  // namespace dravok::print
