#include "agent/print/escpos.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/agent/print/hex_text.h"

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

}  // namespace
}  // namespace dravok::print
