#include "agent/print/escpos.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/preview/escpos_reader.h"
#include "tests/unit/agent/print/hex_text.h"
#include "tests/unit/agent/print/picture_files.h"

namespace dravok::print {
namespace {

Line line(std::string t, std::string a = "", bool b = false, bool h = false) {
  return Line{.text = std::move(t), .align = std::move(a), .bold = b, .doubleSize = h};
}

PrintJob job(std::int64_t width, std::int64_t codepage, bool cut, bool drawer,
             std::vector<Line> lines) {
  PrintJob j;
  j.printer = "ignored";
  j.width = width;
  j.codepage = codepage;
  j.cut = cut;
  j.drawer = drawer;
  j.lines = std::move(lines);
  j.copies = 3;
  return j;
}

struct StreamCase {
  const char* what;
  PrintJob job;
  std::string hex;
};

TEST(BuildEscPos, ByteStreams) {
  const std::string head = "1B 40";
  const std::string tail = "1B 61 00 1B 64 04";
  const StreamCase cases[] = {
      {"worked example: centred bold Çay on PC857, cut",
       job(32, 13, true, false, {line("Çay", "c", true)}),
       "1B 40 1B 74 0D 1B 61 01 1B 45 01 80 61 79 0A 1B 45 00 1B 61 00 1B 64 04 1D 56 42 00"},
      {"worked example: right, bold, double, drawer, Windows-1254",
       job(42, 48, false, true, {line("TOPLAM 125,50 ₺", "r", true, true)}),
       "1B 40 1B 70 00 19 FA 1B 74 30 1B 61 02 1B 45 01 1D 21 11 54 4F 50 4C 41 4D 20 31 32 35 2C "
       "35 30 20 54 4C 0A 1D 21 00 1B 45 00 1B 61 00 1B 64 04"},
      {"no lines, nothing optional", job(0, 0, false, false, {}), head + " " + tail},
      {"no lines, cut", job(0, 0, true, false, {}), head + " " + tail + " 1D 56 42 00"},
      {"empty line: alignment, modes and one bare LF",
       job(48, 0, false, false, {line("", "", true, true)}),
       head + " 1B 61 00 1B 45 01 1D 21 11 0A 1D 21 00 1B 45 00 " + tail},
      {"code page 255 is sent", job(48, 255, false, false, {}), head + " 1B 74 FF " + tail},
      {"code page 16 is sent but encodes like none", job(48, 16, false, false, {line("ş")}),
       head + " 1B 74 10 1B 61 00 73 0A " + tail},
      {"code page 0 not sent", job(48, 0, false, false, {line("ş")}),
       head + " 1B 61 00 73 0A " + tail},
      {"code page -1 not sent", job(48, -1, false, false, {}), head + " " + tail},
      {"code page 256 not sent", job(48, 256, false, false, {}), head + " " + tail},
      {"upper-case C aligns left", job(48, 0, false, false, {line("x", "C")}),
       head + " 1B 61 00 78 0A " + tail},
      {"upper-case R aligns left", job(48, 0, false, false, {line("x", "R")}),
       head + " 1B 61 00 78 0A " + tail},
      {"center aligns left", job(48, 0, false, false, {line("x", "center")}),
       head + " 1B 61 00 78 0A " + tail},
      {"cc aligns left", job(48, 0, false, false, {line("x", "cc")}),
       head + " 1B 61 00 78 0A " + tail},
      {"drawer pulse before ESC t", job(48, 13, false, true, {}),
       head + " 1B 70 00 19 FA 1B 74 0D " + tail},
      {"three pieces between one pair of mode bytes",
       job(32, 0, false, false, {line("aaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbb cccc", "", true, true)}),
       head + " 1B 61 00 1B 45 01 1D 21 11 " + hex("aaaaaaaaaaaaaaaa") + " 0A " +
           hex("bbbbbbbbbbbbbbbb") + " 0A " + hex("cccc") + " 0A 1D 21 00 1B 45 00 " + tail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(buildEscPos(c.job)), c.hex) << c.what;
  }
}

TEST(BuildEscPos, EffectiveWidth) {
  const std::string w48 = std::string(48, 'a') + "b";
  const std::string at48 = hex(std::string(48, 'a')) + " 0A 62 0A";
  for (std::int64_t width : {58, 0, -1, 80, 48}) {
    const auto out = hex(buildEscPos(job(width, 0, false, false, {line(w48)})));
    EXPECT_NE(out.find(at48), std::string::npos) << "width " << width;
  }
  // Width 42 with double size wraps at 21.
  const auto doubled =
      hex(buildEscPos(job(42, 0, false, false, {line(std::string(22, 'z'), "", false, true)})));
  EXPECT_NE(doubled.find(hex(std::string(21, 'z')) + " 0A 7A 0A"), std::string::npos);
  EXPECT_EQ(effectiveWidth(32), 32);
  EXPECT_EQ(effectiveWidth(42), 42);
  EXPECT_EQ(effectiveWidth(33), 48);
}

TEST(BuildEscPos, LinesInOrderWithTheirOwnModes) {
  const auto out = hex(buildEscPos(job(
      48, 48, false, false, {line("İ", "c"), line("b", "r", true), line("ğ", "", false, true)})));
  EXPECT_EQ(
      out,
      "1B 40 1B 74 30 1B 61 01 DD 0A 1B 61 02 1B 45 01 62 0A 1B 45 00 1B 61 00 1D 21 11 F0 0A "
      "1D 21 00 1B 61 00 1B 64 04");
}

std::vector<Line> times(std::size_t count, const Line& each) {
  return std::vector<Line>(count, each);
}

// The preview draws 16,384 dots of paper; the builder lays out each line as the preview does
// (text rows of 30 dots, double-size ones of 48, a barcode's bars and text 108, a QR code of 21
// modules 315, the end's feed 120, a cut 16, the drawer's mark 30) and refuses the first line that
// goes past, or the last one when the end does.
TEST(BuildReceipt, AReceiptLongerThanItsPreviewIsRefusedAtTheLineThatGoesPast) {
  const Line tall{.image = test::base64(test::greyPng(576, 4096, 0))};
  const Line shorter{.image = test::base64(test::greyPng(576, 3976, 0))};
  const Line text = line("Çay");
  const Line doubled = line("TOPLAM", "r", true, true);
  const Line barcode{.barcode = "400638133393", .barcodeType = "ean13"};
  const Line qr{.qr = "https://e.tr/1"};
  const Line feeds = line({'\x1b', 'd', '\x7f'});  // ESC d 127 as text: 127 feeds, then its line
  const auto withEnd = [](std::vector<Line> lines, const Line& last) {
    lines.push_back(last);
    return lines;
  };
  const struct {
    const char* what;
    PrintJob job;
    std::size_t refusedLine;  // 0: printed
  } cases[] = {
      {"542 text lines and the end's feed: 16,380 dots",
       job(48, 13, false, false, times(542, text)), 0},
      {"543: the end goes past", job(48, 13, false, false, times(543, text)), 543},
      {"547: the 547th line goes past", job(48, 13, false, false, times(547, text)), 547},
      {"338 double-size lines, cut", job(48, 13, true, false, times(338, doubled)), 0},
      {"342 double-size lines", job(48, 13, false, false, times(342, doubled)), 342},
      {"one line wrapped to 600 rows",
       job(48, 13, false, false, {line(std::string(48 * 600, 'x'))}), 1},
      {"three pictures of 4,096 rows and one of 3,976: exactly 16,384",
       job(48, 0, false, false, withEnd(times(3, tall), shorter)), 0},
      {"the same with the drawer", job(48, 0, false, true, withEnd(times(3, tall), shorter)), 4},
      {"four pictures: the end goes past", job(48, 0, false, false, times(4, tall)), 4},
      {"328 pictures: the fifth goes past", job(48, 0, false, false, times(328, tall)), 5},
      {"150 barcodes", job(48, 0, false, false, times(150, barcode)), 0},
      {"152 barcodes", job(48, 0, false, false, times(152, barcode)), 152},
      {"51 QR codes", job(48, 0, false, false, times(51, qr)), 0},
      {"53 QR codes", job(48, 0, false, false, times(53, qr)), 53},
      {"feeds sent as text", job(48, 0, false, false, times(5, feeds)), 5},
  };
  for (const auto& c : cases) {
    const Receipt r = buildReceipt(c.job);
    if (c.refusedLine == 0) {
      EXPECT_TRUE(r.problems.empty()) << c.what << ": " << problemMessage(r.problems);
      const preview::PrintedReceipt printed = preview::readEscPos(r.bytes, 576);
      EXPECT_NE(printed.rows.back().kind, preview::Row::Kind::notDrawn) << c.what;
      continue;
    }
    ASSERT_EQ(r.problems.size(), 1u) << c.what;
    EXPECT_EQ(r.problems[0].line, c.refusedLine) << c.what;
    EXPECT_EQ(r.problems[0].message,
              "Fiş çok uzun: en fazla 16384 nokta (yaklaşık 2 m) basılabilir")
        << c.what;
  }
  // Nothing is built past the line that goes past: not 328 pictures of 295 KB each.
  EXPECT_LT(buildReceipt(job(48, 0, false, false, times(328, tall))).bytes.size(), 6u * 72 * 4096);
}

}  // namespace
}  // namespace dravok::print
