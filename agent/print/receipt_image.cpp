#include "agent/print/receipt_image.h"

#include <algorithm>
#include <boost/beast/core/detail/base64.hpp>
#include <cstdlib>
#include <memory>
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

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size in a PNG's first chunk (IHDR), which the format puts at a fixed place: stb's own
// reading takes some huge sizes for a broken file, and the refusal should say how large it is.
std::optional<Size> pngSize(std::string_view bytes) {
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const auto big = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
  };
  return Size{big(16), big(20)};
}

// A JPEG cut short has no end marker (EOI) after its scan: stb would decode it as far as it
// goes and hand back the whole picture, taking all of its memory for nothing.
bool jpegEnds(std::string_view bytes) {
  const std::size_t scan = bytes.find("\xFF\xDA");
  const std::size_t end = bytes.rfind("\xFF\xD9");
  return scan != std::string_view::npos && end != std::string_view::npos && end > scan;
}

Error tooLarge(std::uint64_t width, std::uint64_t height) {
  return refused("çok büyük: " + std::to_string(width) + " × " + std::to_string(height) +
                 " nokta (en çok " + std::to_string(kMaxImageDots) + " × " +
                 std::to_string(kMaxImageDots) + ")");
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Grey levels to dots by Floyd–Steinberg error diffusion: a pixel at 0 or 255 carries no error,
// so a black-and-white picture keeps every dot.
preview::Picture dither(const std::uint8_t* grey, int width, int height) {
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
  const bool png = isPng(*bytes);
  if (!png && !isJpeg(*bytes)) return refused("PNG ya da JPEG değil");
  const Error broken = refused("çözülemedi: dosya bozuk ya da eksik");

  // The header alone: a picture too large is refused before any of it is decoded.
  if (png) {
    const std::optional<Size> size = pngSize(*bytes);
    if (!size) return broken;
    if (size->width > kMaxImageDots || size->height > kMaxImageDots) {
      return tooLarge(size->width, size->height);
    }
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int length = static_cast<int>(std::min<std::size_t>(bytes->size(), INT32_MAX));
  int width = 0, height = 0, channels = 0;
  allocationLimit = 1u << 20;
  dimensionLimit = 1u << 24;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return broken;
  if (width > kMaxImageDots || height > kMaxImageDots) return tooLarge(width, height);
  if (!png && !jpegEnds(*bytes)) return broken;

  allocationLimit = decodeLimit(width, height);
  dimensionLimit = kMaxImageDots;
  // Grey, and alpha when the picture has it: a transparent background is paper.
  const bool alpha = channels == 2 || channels == 4;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, alpha ? 2 : 1));
  allocationLimit = 0;
  if (!pixels) return broken;
  stbi_uc* grey = pixels.get();
  if (alpha) {
    // Each grey level over white by its alpha, into the first half of the same buffer.
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
      const int g = grey[2 * i], a = grey[2 * i + 1];
      grey[i] = static_cast<stbi_uc>((g * a + 255 * (255 - a) + 127) / 255);
    }
  }
  if (width <= paperDots) return dither(grey, width, height);
  const int scaledHeight = std::max(
      1, static_cast<int>((static_cast<long long>(height) * paperDots + width / 2) / width));
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(paperDots) * scaledHeight);
  stbir_resize_uint8(grey, width, height, 0, scaled.data(), paperDots, scaledHeight, 0, 1);
  pixels.reset();
  return dither(scaled.data(), paperDots, scaledHeight);
}

}  // namespace dravok::print
