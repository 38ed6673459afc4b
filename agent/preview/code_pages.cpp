#include "agent/preview/code_pages.h"

namespace dravok::preview {

const UpperHalf* selectedTable(std::int64_t number) {
  switch (number) {
    case 0:
      return &kPc437;
    case 12:
    case 13:
    case 61:
      return &kPc857;
    case 48:
      return &kWindows1254;
    default:
      return nullptr;
  }
}

char32_t printedCharacter(const UpperHalf* table, unsigned char byte) {
  if (byte < 0x80) return byte;
  return table ? (*table)[byte - 0x80] : 0;
}

}  // namespace dravok::preview
