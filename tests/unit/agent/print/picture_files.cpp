#include "tests/unit/agent/print/picture_files.h"

#include <zlib.h>

#include <boost/beast/core/detail/base64.hpp>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace dravok::print::test {

namespace {

void appendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

void appendBig(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBig(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  out.append(body);
  appendBig(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

std::string header(std::uint32_t width, std::uint32_t height) {
  std::string ihdr;
  appendBig(ihdr, width);
  appendBig(ihdr, height);
  ihdr.append("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  std::string out("\x89PNG\r\n\x1a\n", 8);
  appendChunk(out, "IHDR", ihdr);
  return out;
}

}  // namespace

std::string pngFile(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::string out;
  stbi_write_png_to_func(appendToString, &out, width, height, channels, pixels.data(),
                         width * channels);
  return out;
}

std::string jpegFile(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::string out;
  stbi_write_jpg_to_func(appendToString, &out, width, height, channels, pixels.data(), 95);
  return out;
}

std::string greyPng(int width, int height, std::uint8_t level) {
  return pngFile(width, height, 1,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, level));
}

std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  return header(width, height);
}

std::string inflatingPng(std::uint32_t width, std::uint32_t height, std::size_t unpacked) {
  const std::string zeros(unpacked, '\0');
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()), 9);
  packed.resize(size);
  std::string out = header(width, height);
  appendChunk(out, "IDAT", packed);
  appendChunk(out, "IEND", "");
  return out;
}

std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height) {
  std::string out("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);  // SOI, SOF0 of 17 bytes, 8-bit samples
  out.push_back(static_cast<char>(height >> 8));
  out.push_back(static_cast<char>(height & 0xFF));
  out.push_back(static_cast<char>(width >> 8));
  out.push_back(static_cast<char>(width & 0xFF));
  out.append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);  // three components
  return out;
}

std::string base64(std::string_view bytes) {
  namespace b64 = boost::beast::detail::base64;
  std::string out(b64::encoded_size(bytes.size()), '\0');
  out.resize(b64::encode(out.data(), bytes.data(), bytes.size()));
  return out;
}

}  // namespace dravok::print::test
