#pragma once
// A black-and-white picture in printer dots: a raster image, a QR code or a barcode as the
// printer burns it.

#include <cstdint>
#include <vector>

namespace dravok::printer {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> dots;  // row by row, 1 for a burnt dot

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w) * h, 0) {}

  bool at(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x] != 0; }
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      dots[static_cast<std::size_t>(y) * width + x] = 1;
    }
  }
  bool operator==(const Picture&) const = default;
};

}  // namespace dravok::printer
