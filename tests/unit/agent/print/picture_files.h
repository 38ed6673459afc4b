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

// A JPEG's start and frame header claiming `width` × `height` (three components, baseline or
// progressive), and nothing after them.
std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height, bool progressive = false);

// A PNG of `width` × `height` black pixels of the colour type (0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA) and bit depth, interlaced (Adam7) or not, with a tRNS chunk or not; made
// quickly however large.
std::string solidPng(int width, int height, int colourType, int depth, bool interlaced = false,
                     bool transparency = false);

// A valid header of that format for `width` × `height` and a few bytes of image data.
std::string pngClaiming(std::uint32_t width, std::uint32_t height, int colourType, int depth,
                        bool interlaced = false);

// A 256 × 256 colour JPEG, progressive, its colours at full resolution (4:4:4): the costliest
// kind of JPEG to decode (made by libjpeg's cjpeg -progressive -sample 1x1).
std::string progressiveJpeg();

std::string base64(std::string_view bytes);

}  // namespace dravok::print::test
