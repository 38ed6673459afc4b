#pragma once
// Picture files for the tests of receipt images: real PNG and JPEG files of given pixels, and
// the broken and hostile ones a web application might send.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravok::print::test {

// `channels` of 8 bits per pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), row by row.
std::string pngFile(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);
std::string jpegFile(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

// A grey picture of one level.
std::string greyPng(int width, int height, std::uint8_t level);

// A PNG's signature and header chunk, claiming `width` × `height`, and nothing after them.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height);

// A valid 8-bit grey PNG header for `width` × `height` whose data unpacks to `unpacked` zero
// bytes: far more than the picture holds when `unpacked` is large.
std::string inflatingPng(std::uint32_t width, std::uint32_t height, std::size_t unpacked);

// A JPEG's start and frame header claiming `width` × `height`, and nothing after them.
std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height);

std::string base64(std::string_view bytes);

}  // namespace dravok::print::test
