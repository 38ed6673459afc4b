/*
 * Builds picture files in memory and returns their bytes as strings. Ordinary pictures are encoded
 * by stb_image_write, while those that need an unusual header or mismatched data are put together
 * by hand. A handmade PNG starts with header(), takes its optional chunks and its deflated rows
 * through appendChunk(), and closes with IEND; Packer deflates the rows a piece at a time so that
 * a large picture is not held unpacked. The chunk order is part of the format: PLTE, then tRNS,
 * then IDAT.
 */
#include "tests/unit/agent/print/picture_files.h"

#include <zlib.h>

#include <boost/beast/core/detail/base64.hpp>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace dravok::print::test {

namespace {

// stb's write callback, with the target string as context. It appends because the encoder may hand
// over one file in several pieces.
void appendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// Most significant byte first, as PNG wants its numbers: 576 is 0x240 and goes out as 00 00 02 40.
void appendBig(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, but the checksum covers type and data, hence the joined body.
// Empty data is fine: IEND is a zero length, the type and its checksum.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBig(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  out.append(body);
  appendBig(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// Writes the 13 bytes of IHDR without checking them, so a test can claim a size or format that the
// data does not bear out.
std::string header(std::uint32_t width, std::uint32_t height, int colourType = 0, int depth = 8,
                   bool interlaced = false) {
  std::string ihdr;
  appendBig(ihdr, width);
  appendBig(ihdr, height);
  ihdr.push_back(static_cast<char>(depth));
  ihdr.push_back(static_cast<char>(colourType));
  // Compression method and filter method, for both of which PNG defines only 0.
  ihdr.append(2, '\0');
  ihdr.push_back(interlaced ? 1 : 0);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  appendChunk(out, "IHDR", ihdr);
  return out;
}

// Deflated data given piece by piece.
class Packer {
 public:
  // Level 1 is zlib's fastest, and runs of zeros shrink well even so.
  Packer() { deflateInit(&stream_, 1); }
  ~Packer() { deflateEnd(&stream_); }
  // May be called many times; the deflate state carries over between calls. The const_cast is
  // there because zlib's input pointer is not const by default; deflate only reads from it.
  void add(std::string_view data, int flush = Z_NO_FLUSH) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    do {
      char buffer[1 << 16];
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      deflate(&stream_, flush);
      packed_.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0);
  }
  // Ends the stream and moves the bytes out, so it is called once and after the last add().
  std::string finish() {
    add({}, Z_FINISH);
    return std::move(packed_);
  }

 private:
  // Zeroed before deflateInit, which makes zlib use its own allocator.
  z_stream stream_{};
  std::string packed_;
};

}  // namespace

// Rows lie end to end without padding, so `pixels` needs width × height × channels bytes.
std::string pngFile(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::string out;
  stbi_write_png_to_func(appendToString, &out, width, height, channels, pixels.data(),
                         width * channels);
  return out;
}

// Quality 95 is still lossy: decoded levels can differ slightly from those given.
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

// Unlike solidPng, holds all `unpacked` bytes in memory first. Deflate reaches roughly 1000 to 1
// on zeros, so 64 MiB becomes a file of some 64 KiB.
std::string inflatingPng(std::uint32_t width, std::uint32_t height, std::size_t unpacked) {
  const std::string zeros(unpacked, '\0');
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()), 9);
  // compressBound gave the worst case; compress2 has since set `size` to the bytes really written.
  packed.resize(size);
  std::string out = header(width, height);
  appendChunk(out, "IDAT", packed);
  appendChunk(out, "IEND", "");
  return out;
}

std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height, bool progressive) {
  // SOI, SOF0 (or SOF2) of 17 bytes, 8-bit samples
  std::string out(progressive ? "\xFF\xD8\xFF\xC2\x00\x11\x08" : "\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
  // A JPEG frame header gives the height before the width.
  out.push_back(static_cast<char>(height >> 8));
  out.push_back(static_cast<char>(height & 0xFF));
  out.push_back(static_cast<char>(width >> 8));
  out.push_back(static_cast<char>(width & 0xFF));
  // Three bytes each: number, sampling, quantisation table. 0x22 samples the first component twice
  // as densely both ways as the other two at 0x11.
  out.append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);  // three components
  return out;
}

std::string solidPng(int width, int height, int colourType, int depth, bool interlaced,
                     bool transparency) {
  // Indexed by PNG colour type; the zeros fill 1 and 5, which do not exist.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  const std::size_t bits = static_cast<std::size_t>(channels[colourType]) * depth;
  std::string out = header(width, height, colourType, depth, interlaced);
  if (colourType == 3) appendChunk(out, "PLTE", std::string(3, '\0'));
  if (transparency) {
    // One alpha byte for the single palette entry, one 16-bit sample for grey, three for RGB: 1, 2
    // or 6 bytes.
    appendChunk(out, "tRNS", std::string(colourType == 3 ? 1 : colourType == 0 ? 2 : 6, '\0'));
  }
  Packer packer;
  const auto rows = [&](int w, int h) {
    // A small interlaced picture has passes without pixels, and those have no rows and no filter
    // bytes either.
    if (w <= 0 || h <= 0) return;
    // Rounded up to whole bytes: 3 pixels of 1 bit take (3 + 7) / 8 = 1 byte, and 2 with the
    // filter byte.
    const std::string row(1 + (w * bits + 7) / 8, '\0');  // filter type 0, then zero samples
    for (int y = 0; y < h; ++y) packer.add(row);
  };
  if (!interlaced) {
    rows(width, height);
  } else {
    // Adam7's seven passes: where each starts and how far apart its pixels are.
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      // Rounds up the pixels left after the pass's start. In the second pass a width of 5 gives (5
      // - 4 + 7) / 8 = 1 column, and a width of 4 gives 0, so the pass is skipped.
      rows((width - x0[p] + dx[p] - 1) / dx[p], (height - y0[p] + dy[p] - 1) / dy[p]);
    }
  }
  appendChunk(out, "IDAT", packer.finish());
  appendChunk(out, "IEND", "");
  return out;
}

std::string pngClaiming(std::uint32_t width, std::uint32_t height, int colourType, int depth,
                        bool interlaced) {
  std::string out = header(width, height, colourType, depth, interlaced);
  if (colourType == 3) appendChunk(out, "PLTE", std::string(3, '\0'));
  Packer packer;
  // The deflate stream itself is complete; it just holds 100 bytes whatever size the header
  // claims.
  packer.add(std::string(100, '\0'));
  appendChunk(out, "IDAT", packer.finish());
  appendChunk(out, "IEND", "");
  return out;
}

std::string progressiveJpeg() {
  namespace b64 = boost::beast::detail::base64;
  const std::string_view text =
      "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRT"
      "c4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj"
      "Y2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wgARCAEAAQADAREAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAT/xA"
      "AWAQEBAQAAAAAAAAAAAAAAAAAAAgX/2gAMAwEAAhADEAAAAYdGwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAB/8QAFBABAAAAAAAAAAAAAAAAAAAAoP/aAAgBAQABBQIAH//EABQRAQAAAAAAAAAAAAAA"
      "AAAAAKD/2gAIAQMBAT8BAB//xAAUEQEAAAAAAAAAAAAAAAAAAACg/9oACAECAQE/AQAf/8QAFBABAAAAAAAAAAAAAA"
      "AAAAAAoP/aAAgBAQAGPwIAH//EABQQAQAAAAAAAAAAAAAAAAAAAKD/2gAIAQEAAT8hAB//2gAMAwEAAgADAAAAEAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/EABQRAQAAAAAAAAAAAAAAAAAAAKD/"
      "2gAIAQMBAT8QAB//xAAUEQEAAAAAAAAAAAAAAAAAAACg/9oACAECAQE/EAAf/8QAFBABAAAAAAAAAAAAAAAAAAAAoP"
      "/aAAgBAQABPxAAH//Z";
  std::string out(b64::decoded_size(text.size()), '\0');
  // decoded_size is an upper bound that ignores padding; the first value decode returns is the
  // count of bytes written.
  out.resize(b64::decode(out.data(), text.data(), text.size()).first);
  return out;
}

std::string base64(std::string_view bytes) {
  namespace b64 = boost::beast::detail::base64;
  std::string out(b64::encoded_size(bytes.size()), '\0');
  out.resize(b64::encode(out.data(), bytes.data(), bytes.size()));
  return out;
}

}  // namespace dravok::print::test
