#pragma once
// The character tables of the receipt printer: which table ESC t selects, and what each byte
// prints as under it.

#include <array>
#include <cstdint>

namespace dravok::preview {

// Bytes 0x80 to 0xFF of one table as Unicode; 0 where the table holds no character.
using UpperHalf = std::array<char32_t, 128>;

extern const UpperHalf kPc437;
extern const UpperHalf kPc857;
extern const UpperHalf kWindows1254;

// The table that ESC t `number` selects: PC437 for 0 (the printer's own after ESC @), PC857 for
// 12, 13 and 61, Windows-1254 for 48; nullptr for a number whose table the preview does not know.
const UpperHalf* selectedTable(std::int64_t number);

// The character `byte` prints as: itself below 0x80, from `table` above; 0 when the table is
// unknown or holds nothing there.
char32_t printedCharacter(const UpperHalf* table, unsigned char byte);

}  // namespace dravok::preview
