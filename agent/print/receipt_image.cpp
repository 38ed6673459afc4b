#include "agent/print/receipt_image.h"

#include <algorithm>
#include <boost/beast/core/detail/base64.hpp>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// No single buffer of a decode may be larger than this; decodeImage sets it from the picture's
// size in its header, so a small picture whose compressed data unpacks to far more than it can
// hold (a decompression bomb) fails at the first buffer beyond its size, not gigabytes later.
thread_local std::size_t allocationLimit = 0;

// stb's dimension limit, a variable: its own default (2^24) while the header is read, so the
// refusal can say how large the picture is, and the agent's limit while the picture is decoded.
thread_local unsigned dimensionLimit = 1u << 24;

// Zeroed: stb ends a JPEG at its first broken marker and hands back what it decoded so far, so a
// picture that broke off early must show nothing but what was in the file.
void* limitedMalloc(std::size_t size) {
  return size <= allocationLimit ? std::calloc(1, size) : nullptr;
}

void* limitedRealloc(void* p, std::size_t size) {
  return size <= allocationLimit ? std::realloc(p, size) : nullptr;
}

}  // namespace

#define STBI_MALLOC(size) limitedMalloc(size)
#define STBI_REALLOC(p, size) limitedRealloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS dimensionLimit
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <deprecated/stb_image_resize.h>

namespace dravok::print {

namespace {

// Above every buffer a picture within its header's size needs (16-bit RGBA rows and the
// decoders' own tables), and no more.
std::size_t decodeLimit(int width, int height) {
  return static_cast<std::size_t>(width) * height * 8 + (1u << 20);
}

Error refused(std::string what) {
  return Error{"resim " + std::move(what)};
}

// The bytes of base64 text; nullopt when it is not base64. A data URL's prefix and line breaks
// are the web application's usual wrapping and are taken off.
std::optional<std::string> fromBase64(std::string_view text) {
  if (text.substr(0, 5) == "data:") {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos ||
        text.substr(0, comma).find(";base64") == std::string_view::npos) {
      return std::nullopt;
    }
    text.remove_prefix(comma + 1);
  }
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') digits.push_back(c);
  }
  std::size_t end = digits.size();
  while (end > 0 && digits.size() - end < 2 && digits[end - 1] == '=') --end;
  if (end == 0 || end % 4 == 1) return std::nullopt;
  if (end != digits.size() && digits.size() % 4 != 0) return std::nullopt;
  namespace base64 = boost::beast::detail::base64;
  std::string bytes(base64::decoded_size(end) + 3, '\0');
  const auto [written, read] = base64::decode(bytes.data(), digits.data(), end);
  if (read != end) return std::nullopt;
  bytes.resize(written);
  return bytes;
}

bool isPng(std::string_view bytes) {
  return bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool isJpeg(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xFF\xD8\xFF";
}

// Grey levels to dots by Floyd–Steinberg error diffusion: a pixel at 0 or 255 carries no error,
// so a black-and-white picture keeps every dot.
preview::Picture dither(std::vector<std::uint8_t> grey, int width, int height) {
  preview::Picture picture(width, height);
  std::vector<int> error(static_cast<std::size_t>(width + 2) * 2, 0);
  for (int y = 0; y < height; ++y) {
    int* here = error.data() + (y % 2) * (width + 2) + 1;
    int* next = error.data() + ((y + 1) % 2) * (width + 2) + 1;
    std::fill(next - 1, next + width + 1, 0);
    for (int x = 0; x < width; ++x) {
      const int value = grey[static_cast<std::size_t>(y) * width + x] + here[x] / 16;
      const int printed = value < 128 ? 0 : 255;
      if (printed == 0) picture.set(x, y);
      const int e = value - printed;
      here[x + 1] += e * 7;
      next[x - 1] += e * 3;
      next[x] += e * 5;
      next[x + 1] += e;
    }
  }
  return picture;
}

}  // namespace

Result<preview::Picture> decodeImage(std::string_view base64, int paperDots) {
  const std::optional<std::string> bytes = fromBase64(base64);
  if (!bytes) return refused("base64 değil");
  if (!isPng(*bytes) && !isJpeg(*bytes)) return refused("PNG ya da JPEG değil");

  const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int length = static_cast<int>(std::min<std::size_t>(bytes->size(), INT32_MAX));
  int width = 0, height = 0, channels = 0;
  // The header alone: a picture too large is refused before any of it is decoded.
  allocationLimit = 1u << 20;
  dimensionLimit = 1u << 24;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    return refused("çözülemedi: dosya bozuk ya da eksik");
  }
  if (width > kMaxImageDots || height > kMaxImageDots) {
    return refused("çok büyük: " + std::to_string(width) + " × " + std::to_string(height) +
                   " nokta (en çok " + std::to_string(kMaxImageDots) + " × " +
                   std::to_string(kMaxImageDots) + ")");
  }
  allocationLimit = decodeLimit(width, height);
  dimensionLimit = kMaxImageDots;
  // Grey and alpha: a transparent background is paper.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 2);
  allocationLimit = 0;
  if (!pixels) return refused("çözülemedi: dosya bozuk ya da eksik");
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const int g = pixels[2 * i], a = pixels[2 * i + 1];
    grey[i] = static_cast<std::uint8_t>((g * a + 255 * (255 - a) + 127) / 255);
  }
  stbi_image_free(pixels);

  if (width > paperDots) {
    const int scaledHeight = std::max(
        1, static_cast<int>((static_cast<long long>(height) * paperDots + width / 2) / width));
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(paperDots) * scaledHeight);
    stbir_resize_uint8(grey.data(), width, height, 0, scaled.data(), paperDots, scaledHeight, 0, 1);
    grey = std::move(scaled);
    width = paperDots;
    height = scaledHeight;
  }
  return dither(std::move(grey), width, height);
}

}  // namespace dravok::print
