#pragma once
// The four lookup tables of receipt text encoding, keyed by code point. They are constant data,
// complete before the program runs, so request tasks read them without any lock.

#include <array>
#include <cstdint>
#include <string_view>

namespace dravok::print {

struct ByteEntry {
  char32_t codePoint;
  unsigned char byte;
};

struct TextEntry {
  char32_t codePoint;
  std::string_view text;
};

// IBM code page 857 (Turkish DOS); ESC t 13 selects it on the printer.
inline constexpr std::array<ByteEntry, 29> cp857Table{{
    {0x00C7, 0x80}, {0x00FC, 0x81}, {0x00E9, 0x82}, {0x00E2, 0x83}, {0x00E4, 0x84}, {0x00E0, 0x85},
    {0x00E7, 0x87}, {0x00EA, 0x88}, {0x00EB, 0x89}, {0x00E8, 0x8A}, {0x00EF, 0x8B}, {0x00EE, 0x8C},
    {0x0131, 0x8D}, {0x00F4, 0x93}, {0x00F6, 0x94}, {0x00FB, 0x96}, {0x0130, 0x98}, {0x00D6, 0x99},
    {0x00DC, 0x9A}, {0x015E, 0x9E}, {0x015F, 0x9F}, {0x00E1, 0xA0}, {0x00ED, 0xA1}, {0x00F3, 0xA2},
    {0x00FA, 0xA3}, {0x00F1, 0xA4}, {0x00D1, 0xA5}, {0x011E, 0xA6}, {0x011F, 0xA7},
}};

// Windows-1254, Turkish letters and a few accented ones only; ESC t 48 selects it.
inline constexpr std::array<ByteEntry, 16> cp1254Table{{
    {0x00C7, 0xC7},
    {0x00E7, 0xE7},
    {0x011E, 0xD0},
    {0x011F, 0xF0},
    {0x0130, 0xDD},
    {0x0131, 0xFD},
    {0x00D6, 0xD6},
    {0x00F6, 0xF6},
    {0x015E, 0xDE},
    {0x015F, 0xFE},
    {0x00DC, 0xDC},
    {0x00FC, 0xFC},
    {0x00E2, 0xE2},
    {0x00EE, 0xEE},
    {0x00FB, 0xFB},
    {0x00E9, 0xE9},
}};

// Turkish letters without their marks, for code pages that lack them.
inline constexpr std::array<TextEntry, 16> translitTable{{
    {0x00C7, "C"},
    {0x00E7, "c"},
    {0x011E, "G"},
    {0x011F, "g"},
    {0x0130, "I"},
    {0x0131, "i"},
    {0x00D6, "O"},
    {0x00F6, "o"},
    {0x015E, "S"},
    {0x015F, "s"},
    {0x00DC, "U"},
    {0x00FC, "u"},
    {0x00E2, "a"},
    {0x00EE, "i"},
    {0x00FB, "u"},
    {0x00E9, "e"},
}};

// Signs that receipts use, written in ASCII.
inline constexpr std::array<TextEntry, 15> symbolTable{{
    {0x20BA, "TL"},
    {0x00D7, "x"},
    {0x2212, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x00B7, "."},
    {0x2022, "*"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x2026, "..."},
    {0x203A, ">"},
    {0x20AC, "EUR"},
    {0x00A0, " "},
}};

enum class CodePageTable { None, Cp857, Cp1254 };

// 12, 13 and 61 select code page 857, 48 selects Windows-1254, every other number none.
constexpr CodePageTable codePageTable(std::int64_t codepage) {
  switch (codepage) {
    case 12:
    case 13:
    case 61:
      return CodePageTable::Cp857;
    case 48:
      return CodePageTable::Cp1254;
    default:
      return CodePageTable::None;
  }
}

}  // namespace dravok::print
