#pragma once
// The printed rows drawn as a grey-scale picture of the paper: black for what the printer burns,
// grey for what the picture adds (the cut, the drawer pulse, commands it does not know).

#include <cstdint>
#include <vector>

#include "agent/preview/escpos_reader.h"

namespace dravok::preview {

inline constexpr std::uint8_t kPaper = 255;
inline constexpr std::uint8_t kInk = 0;
inline constexpr std::uint8_t kNote = 150;

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, one byte per dot

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Bitmap drawReceipt(const PrintedReceipt& receipt);

}  // namespace dravok::preview
