#include "agent/preview/escpos_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/preview/code_pages.h"
#include "agent/print/encode.h"
#include "agent/print/escpos.h"
#include "agent/print/text_tables.h"
#include "common/text/utf.h"
#include "tests/unit/agent/preview/receipt_jobs.h"

namespace dravok::preview {
namespace {

using Kind = Row::Kind;

PrintedReceipt readJob(const print::PrintJob& j) {
  return readEscPos(print::buildEscPos(j),
                    static_cast<int>(print::effectiveWidth(j.width)) * printer::kDotsPerCharacter);
}

std::vector<Kind> kinds(const PrintedReceipt& r) {
  std::vector<Kind> out;
  for (const auto& row : r.rows) out.push_back(row.kind);
  return out;
}

// The text read back from the builder's bytes is the job's text as wrapped for the paper, in
// the letters the selected code page holds.
TEST(ReadEscPos, TheTextLayerIsTheJobsWrappedLines) {
  const std::string turkish = "Çiğ köfte ŞİŞ ığdır ÖZÜ";
  const struct {
    const char* what;
    print::PrintJob job;
    std::vector<std::string> lines;
  } cases[] = {
      {"PC857 (ESC t 13) holds every Turkish letter", job(48, 13, {line(turkish)}), {turkish}},
      {"PC857 as ESC t 12", job(48, 12, {line(turkish)}), {turkish}},
      {"PC857 as ESC t 61", job(48, 61, {line(turkish)}), {turkish}},
      {"Windows-1254 (ESC t 48)", job(48, 48, {line(turkish)}), {turkish}},
      {"no code page: the printer's PC437 and the letters without marks",
       job(48, 0, {line(turkish)}),
       {"Cig kofte SIS igdir OZU"}},
      {"an unknown code page number: the same",
       job(32, 16, {line(turkish)}),
       {"Cig kofte SIS igdir OZU"}},
      {"a character no table has prints as ?", job(48, 13, {line("Çay ☕ 2")}), {"Çay ? 2"}},
      {"wrapped at 32 characters",
       job(32, 13, {line("Kaşarlı tost ve taze sıkılmış portakal suyu kahvaltı menüsü")}),
       {"Kaşarlı tost ve taze sıkılmış", "portakal suyu kahvaltı menüsü"}},
      {"double size halves the characters per line",
       job(32, 13, {line("Kaşarlı tost menüsü", "c", true, true)}),
       {"Kaşarlı tost", "menüsü"}},
      {"an empty line is an empty printed line",
       job(48, 13, {line("A"), line(""), line("B")}),
       {"A", "", "B"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textLines(readJob(c.job)), c.lines) << c.what;
  }
}

TEST(ReadEscPos, AReceiptsRowsDownThePaper) {
  const PrintedReceipt r = readJob(
      job(32, 13,
          {line("Merkez", "c", true, true), line("Çay x2", "l"), line("TOPLAM 30,00", "r", true)},
          /*cut=*/true, /*drawer=*/true));
  ASSERT_EQ(kinds(r), (std::vector<Kind>{Kind::drawer, Kind::text, Kind::text, Kind::text,
                                         Kind::feed, Kind::cut}));
  EXPECT_EQ(r.widthDots, 384);
  const Row& title = r.rows[1];
  EXPECT_EQ(title.align, Align::centre);
  EXPECT_EQ(title.dots, 2 * 24) << "a double-height line is taller than the line spacing";
  for (const auto& c : title.characters) {
    EXPECT_TRUE(c.bold && c.widthScale == 2 && c.heightScale == 2);
  }
  EXPECT_EQ(r.rows[2].align, Align::left);
  EXPECT_FALSE(r.rows[2].characters[0].bold) << "emphasis ends with its line";
  EXPECT_EQ(r.rows[2].characters[0].widthScale, 1) << "the size ends with its line";
  EXPECT_EQ(r.rows[2].dots, printer::kLineSpacingDots);
  EXPECT_EQ(r.rows[3].align, Align::right);
  EXPECT_EQ(r.rows[4].dots, 4 * printer::kLineSpacingDots) << "ESC d 4 before the cut";
  int sum = 0;
  for (const auto& row : r.rows) sum += row.dots;
  EXPECT_EQ(r.heightDots, sum);
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Printer behaviour beyond what the builder sends, and bytes the model does not know: each
// shows up as a row, none disappears.
TEST(ReadEscPos, BytesBeyondTheBuildersOwnStayVisible) {
  const struct {
    const char* what;
    std::string data;
    std::vector<Kind> kinds;
    std::vector<std::string> text;
    std::vector<std::string> unknownBytes;
  } cases[] = {
      {"an unknown ESC command: its parameter prints as text",
       "A\n" + bytes({0x1B, '!', '0'}) + "B\n",
       {Kind::text, Kind::unknown, Kind::text},
       {"A", "0B"},
       {bytes({0x1B, '!'})}},
      {"control bytes",
       bytes({'A', 0x0D, 0x09, '\n'}),
       {Kind::unknown, Kind::unknown, Kind::text},
       {"A"},
       {bytes({0x0D}), bytes({0x09})}},
      {"a command cut short by the end",
       "A\n" + bytes({0x1B, 't'}),
       {Kind::text, Kind::unknown},
       {"A"},
       {bytes({0x1B, 't'})}},
      {"a lone ESC at the end", bytes({0x1B}), {Kind::unknown}, {}, {bytes({0x1B})}},
      {"a drawer pulse cut short",
       bytes({0x1B, 'p', 0, 25}),
       {Kind::unknown},
       {},
       {bytes({0x1B, 'p', 0, 25})}},
      {"an alignment the printer does not have",
       bytes({0x1B, 'a', 7}) + "A\n",
       {Kind::unknown, Kind::text},
       {"A"},
       {bytes({0x1B, 'a', 7})}},
      {"a size with the reserved bit",
       bytes({0x1D, '!', 0x08}) + "A\n",
       {Kind::unknown, Kind::text},
       {"A"},
       {bytes({0x1D, '!', 0x08})}},
      {"text never ended by a line feed", "A\nB", {Kind::text, Kind::unprinted}, {"A"}, {}},
      {"text that ESC @ throws away",
       "A" + bytes({0x1B, '@'}) + "B\n",
       {Kind::unprinted, Kind::text},
       {"B"},
       {}},
      {"GS V 0 cuts at once", "A\n" + bytes({0x1D, 'V', 0}), {Kind::text, Kind::cut}, {"A"}, {}},
      {"GS V 66 n feeds n dots first", bytes({0x1D, 'V', 66, 20}), {Kind::feed, Kind::cut}, {}, {}},
      {"a line longer than the paper goes on in the next",
       std::string(34, 'x') + "\n",
       {Kind::text, Kind::text},
       {std::string(32, 'x'), "xx"},
       {}},
      {"ESC d 3 after text: the line takes the first feed",
       "A" + bytes({0x1B, 'd', 3}),
       {Kind::text, Kind::feed},
       {"A"},
       {}},
  };
  for (const auto& c : cases) {
    const PrintedReceipt r = readEscPos(c.data, 384);
    EXPECT_EQ(kinds(r), c.kinds) << c.what;
    EXPECT_EQ(textLines(r), c.text) << c.what;
    std::vector<std::string> unknown;
    for (const auto& row : r.rows) {
      if (row.kind == Kind::unknown) unknown.push_back(row.bytes);
    }
    EXPECT_EQ(unknown, c.unknownBytes) << c.what;
  }
  const PrintedReceipt fed = readEscPos("A" + bytes({0x1B, 'd', 3}), 384);
  EXPECT_EQ(fed.heightDots, 3 * printer::kLineSpacingDots);
}

TEST(ReadEscPos, AByteTheTableHoldsNothingForReadsAsTheReplacementCharacter) {
  // 0xD5 is unassigned in PC857; under an unknown table every byte above 0x7F is.
  EXPECT_EQ(textLines(readEscPos(bytes({0x1B, 't', 13, 0xD5, 'a', '\n'}), 576)),
            std::vector<std::string>{"\uFFFDa"});
  EXPECT_EQ(textLines(readEscPos(bytes({0x1B, 't', 16, 0x80, '\n'}), 576)),
            std::vector<std::string>{"\uFFFD"});
  EXPECT_EQ(textLines(readEscPos(bytes({0x80, '\n'}), 576)), std::vector<std::string>{"Ç"})
      << "PC437 before any ESC t";
}

TEST(ReadEscPos, AnEndlessReceiptIsDrawnToItsLimitAndMarked) {
  const std::string data(1 << 20, '\n');
  const PrintedReceipt r = readEscPos(data, 576);
  ASSERT_FALSE(r.rows.empty());
  EXPECT_EQ(r.rows.back().kind, Kind::notDrawn);
  EXPECT_LE(r.heightDots, kMaxHeightDots + printer::kLineSpacingDots);
  const PrintedReceipt feeds = readEscPos(std::string(3000, '\x1b') + "d\xff", 576);
  EXPECT_LE(feeds.heightDots, kMaxHeightDots + printer::kLineSpacingDots);
}

// The length read on while a stream is written, a byte at a time, is the length the preview lays
// out for the whole stream, and it stops fitting where the preview stops drawing.
TEST(PaperLength, ReadOnAsTheStreamGrowsIsThePreviewsLength) {
  print::PrintJob codes = job(48, 13, {line("Fiş", "c", true, true)}, true, true);
  codes.lines.push_back({.text = "e-Arşiv", .align = "c", .qr = "https://e.tr/1"});
  codes.lines.push_back({.barcode = "400638133393", .barcodeType = "ean13"});
  print::PrintJob asPictures = codes;
  asPictures.codesAsImage = true;
  const std::string raster = bytes({0x1D, 'v', '0', 3, 1, 0, 2, 0}) + std::string(2, '\xff');
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"text, double size, feeds, a cut and the drawer",
       print::buildEscPos(job(32, 13, {line("Çay"), line("TOPLAM", "r", true, true)}, true, true))},
      {"codes made by the printer", print::buildEscPos(codes)},
      {"codes sent as pictures", print::buildEscPos(asPictures)},
      {"a raster image doubled down, after text it prints first", "A" + raster},
      {"commands the printer does not know", "A\n" + bytes({0x1B, '!', '0', 0x0D}) + "B\n"},
      {"a GS k of the first form ended by NUL", bytes({0x1D, 'k', 2, '1', '2', 0}) + "A\n"},
      {"a GS k of the first form never ended", bytes({0x1D, 'k', 2, '1', '2'})},
      {"a QR code cut short", bytes({0x1D, '(', 'k', 4, 0, '1', 'A'})},
      {"text never ended by a line feed", "A\nB"},
      {"an endless receipt", std::string(20000, '\n')},
      {"endless feeds", std::string(300, '\x1b') + "d\x7f"},
      {"a raster image past the end",
       std::string(540, '\n') + bytes({0x1D, 'v', '0', 0, 1, 0, 0, 1}) + std::string(256, '\0')},
  };
  for (const auto& c : cases) {
    const PrintedReceipt whole = readEscPos(c.stream, 384);
    PaperLength length(384);
    for (std::size_t n = 0; n <= c.stream.size(); ++n) {
      length.readOn(std::string_view(c.stream).substr(0, n));
    }
    length.end(c.stream);
    EXPECT_EQ(length.dots(), whole.heightDots) << c.what;
    EXPECT_EQ(length.fits(), whole.rows.back().kind != Kind::notDrawn) << c.what;
  }
}

// The agent's encoder and the preview's tables are written apart; every letter the encoder sends
// as one byte must read back as itself.
TEST(ReadEscPos, TheEncodersBytesReadBackAsTheirLetters) {
  const auto check = [](const auto& table, std::int64_t codepage) {
    for (const auto& entry : table) {
      std::string utf8;
      appendUtf8(utf8, entry.codePoint);
      const std::string encoded = print::encode(utf8, codepage);
      ASSERT_EQ(encoded.size(), 1u);
      EXPECT_EQ(printedCharacter(selectedTable(codepage), static_cast<unsigned char>(encoded[0])),
                entry.codePoint)
          << "U+" << std::hex << static_cast<int>(entry.codePoint) << " in " << std::dec
          << codepage;
    }
  };
  for (std::int64_t n : {12, 13, 61}) check(print::cp857Table, n);
  check(print::cp1254Table, 48);
}

}  // namespace
}  // namespace dravok::preview
