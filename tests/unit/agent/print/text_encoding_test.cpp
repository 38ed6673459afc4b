/*
 * Runs wrap() and encode() over tables of text and compares the exact pieces, bytes and
 * replacement counts. The two are tested apart: wrapping works on UTF-8 text and counts
 * characters, while encoding turns such text into the bytes of a numbered code page, or into ASCII
 * look-alikes when the number selects no table. A row's description is printed when it fails, so
 * each row stands for one rule. Beside the tables, one test checks the width limit over generated
 * text, and another checks that several code page numbers give the same bytes.
 */
#include <gtest/gtest.h>

#include "agent/print/encode.h"
#include "agent/print/wrap.h"

namespace dravok::print {
namespace {

using Pieces = std::vector<std::string>;

struct WrapCase {
  const char* what;
  std::string text;
  // Counted in characters, not bytes; zero or a negative number turns breaking off, though
  // carriage returns are still removed.
  std::int64_t width;
  Pieces pieces;
};

TEST(Wrap, Table) {
  const std::string longText(500, 'x');
  // A break goes to the last space at or before index width, but only above half the width;
  // failing that, the text is cut at the width. With width 10, "Merhaba dunya nasilsin" breaks at
  // the space at index 7. The rest has its space at index 5, which is not above half, so it is cut
  // after ten characters: "dunya nasi", "lsin". The literals with \xff are split because a hex
  // escape would take in the c and d that follow.
  const WrapCase cases[] = {
      {"empty text is one empty piece", "", 32, {""}},
      {"width 0 keeps everything but carriage returns",
       longText + "\r\n" + longText,
       0,
       {longText + "\n" + longText}},
      {"negative width likewise", "  a  b\r  ", -5, {"  a  b  "}},
      {"exactly the width keeps its spaces", "  abcdef  ", 10, {"  abcdef  "}},
      {"second break is hard: space at half the width",
       "Merhaba dunya nasilsin",
       10,
       {"Merhaba", "dunya nasi", "lsin"}},
      {"space exactly at the width", "abcdefghij klm", 10, {"abcdefghij", "klm"}},
      {"no spaces at all",
       "abcdefghijklmnopqrstuvwxyz",
       10,
       {"abcdefghij", "klmnopqrst", "uvwxyz"}},
      {"only spaces before the break leave an empty piece", "      x", 4, {"", "x"}},
      {"spaces beyond the width disappear", "ab  ", 2, {"ab"}},
      {"line feed is an ordinary character", "a\r\nb", 10, {"a\nb"}},
      {"first piece keeps leading spaces, last keeps trailing",
       "  aaaa bbbb c  ",
       8,
       {"  aaaa", "bbbb c  "}},
      {"trailing spaces of a middle piece trimmed", "  aaaa bbbb cc  ", 8, {"  aaaa", "bbbb cc"}},
      {"no-break space and tab do not break",
       "aaaa\u00a0bbbb\tcccc",
       6,
       {"aaaa\u00a0b", "bbb\tcc", "cc"}},
      {"characters, not bytes, are counted", "ÇĞİÖŞÜ çğıöşü", 6, {"ÇĞİÖŞÜ", "çğıöşü"}},
      {"a bad byte counts as one character",
       "ab\xff"
       "cd ef",
       5,
       {"ab\xff"
        "cd",
        "ef"}},
      {"break search stops above half the width", "abc defghij", 7, {"abc def", "ghij"}},
      {"break index half+1 is used", "abcd efghi", 7, {"abcd", "efghi"}},
      {"trailing spaces of a broken piece trimmed", "abc    defgh", 6, {"abc", "defgh"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap(c.text, c.width), c.pieces) << c.what;
  }
}

TEST(Wrap, PiecesNeverExceedTheWidth) {
  std::string text;
  // Mixes double spaces, a two-byte letter and words with a trailing space, so breaks fall on runs
  // of spaces as well as inside unbroken text.
  for (int i = 0; i < 200; ++i) text += (i % 7 == 0) ? "  " : (i % 3 ? "ş" : "kelime ");
  for (std::int64_t w : {1, 2, 3, 16, 21, 24, 32, 42, 48}) {
    const auto pieces = wrap(text, w);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      std::size_t chars = 0;
      // Counts the bytes that are not UTF-8 continuation bytes: "ş" is C5 9F, and only C5 adds
      // one.
      for (unsigned char b : pieces[k]) chars += (b & 0xC0) != 0x80;
      EXPECT_LE(chars, static_cast<std::size_t>(w)) << "width " << w << " piece " << k;
      // The first piece is left out because wrap() keeps the leading spaces of the text.
      if (k > 0) {
        EXPECT_FALSE(pieces[k].starts_with(" ")) << "width " << w << " piece " << k;
      }
    }
  }
}

std::string bytes(std::initializer_list<unsigned char> b) {
  return std::string(b.begin(), b.end());
}

// What a text becomes in a code page, and how many of its characters the code page could not
// hold: each printed as a look-alike, "?" or a spelled-out form is counted once, whatever its
// length on paper; ASCII and the code page's own letters are not.
struct EncodeCase {
  const char* what;
  std::string text;
  // In these rows 13 selects PC857 and 48 Windows-1254; 0, 16 and -13 select no table and give the
  // ASCII forms.
  std::int64_t codepage;
  std::string bytes;
  std::size_t replaced;
};

TEST(Encode, Table) {
  // The count follows source characters, not output length: "Çay ₺ 5 … €" without a table replaces
  // four, though they print as C, TL, ... and EUR. Broken UTF-8 counts by the byte: the cut-off
  // sequence e2 82 before z gives two question marks, and z survives.
  const EncodeCase cases[] = {
      {"no table: ASCII fallbacks", "Çay ₺ 5 … €", 0, "Cay TL 5 ... EUR", 4},
      {"PC857", "Çay äö", 13, bytes({0x80, 0x61, 0x79, 0x20, 0x84, 0x94}), 0},
      {"Windows-1254 lacks ä", "Çay äö", 48, bytes({0xC7, 0x61, 0x79, 0x20, 0x3F, 0xF6}), 1},
      {"not in any table", "ß", 13, "?", 1},
      {"lone bad byte", "\xff", 13, "?", 1},
      {"lone bad byte without table", "\xff", 0, "?", 1},
      {"each bad byte is one question mark", "a\xe2\x82z", 0, "a??z", 2},
      {"controls pass unchanged", std::string("\x1b\t\n\0x", 5), 13, std::string("\x1b\t\n\0x", 5),
       0},
      {"code page 16 encodes like none", "İş ğü", 16, "Is gu", 4},
      {"negative number selects no table", "ı", -13, "i", 1},
      {"left angle quote is not a symbol", "\u2039\u203a", 0, "?>", 2},
      {"no-break space", "a\u00a0b", 48, "a b", 1},
      {"quotes and dashes", "“a” ‘b’ −–—·•×", 0, "\"a\" 'b' ---.*x", 10},
      {"PC857 letters", "ÇüéâäàçêëèïîıôöûİÖÜŞşáíóúñÑĞğ", 13,
       bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x88, 0x89, 0x8A,
              0x8B, 0x8C, 0x8D, 0x93, 0x94, 0x96, 0x98, 0x99, 0x9A, 0x9E,
              0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}),
       0},
      {"Windows-1254 letters", "ÇçĞğİıÖöŞşÜüâîûé", 48,
       bytes({0xC7, 0xE7, 0xD0, 0xF0, 0xDD, 0xFD, 0xD6, 0xF6, 0xDE, 0xFE, 0xDC, 0xFC, 0xE2, 0xEE,
              0xFB, 0xE9}),
       0},
      {"Windows-1254 falls back to symbols", "ê₺", 48, "?TL", 2},
      {"transliteration", "ÇçĞğİıÖöŞşÜüâîûé", 0, "CcGgIiOoSsUuaiue", 16},
      {"the receipt's thanks in PC857", "TEŞEKKÜRLER", 13,
       bytes({0x54, 0x45, 0x9E, 0x45, 0x4B, 0x4B, 0x9A, 0x52, 0x4C, 0x45, 0x52}), 0},
      {"the same without a code page", "TEŞEKKÜRLER", 0, "TESEKKURLER", 2},
      {"the lira sign in PC857", "25,00 ₺", 13, "25,00 TL", 1},
  };
  for (const auto& c : cases) {
    // Starts at zero for every row, so one row's count cannot show up in the next.
    std::size_t replaced = 0;
    EXPECT_EQ(encode(c.text, c.codepage, &replaced), c.bytes) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
  }
}

TEST(Encode, Pc857NumbersAgree) {
  // Holds letters PC857 has, symbols that are spelled out, a letter in no table and a bad byte, so
  // the numbers must agree on fallbacks too.
  const std::string text = "Çay äöü İstanbul ₺ € ß … \xff ĞŞ";
  EXPECT_EQ(encode(text, 12), encode(text, 13));
  EXPECT_EQ(encode(text, 61), encode(text, 13));
  // Guards against all three numbers agreeing only because none selects a table: Ç is 0x80 in
  // PC857 but "C" without one.
  EXPECT_NE(encode(text, 13), encode(text, 0));
}

}  // namespace
}  // namespace dravok::print
