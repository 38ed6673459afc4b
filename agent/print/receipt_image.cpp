#include "agent/print/receipt_image.h"

#include <algorithm>
#include <boost/beast/core/detail/base64.hpp>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the decode on this thread holds, counted by the allocation functions stb calls, and the
// most it may: the share of the budget its header asked for. So a picture whose data needs more
// than its header says (a decompression bomb: a small picture whose compressed data unpacks to
// gigabytes) fails at the first buffer beyond its share.
struct DecodeMemory {
  std::size_t held = 0;
  std::size_t limit = 0;  // 0 outside a decode: nothing is allocated
};
thread_local DecodeMemory memory;

// stb's dimension limit, a variable: its own default (2^24) while the header is read, so the
// refusal can say how large the picture is, and the agent's limit while the picture is decoded.
thread_local unsigned dimensionLimit = 1u << 24;

// Each block starts with its size, so that freeing it gives back what it held.
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

std::size_t& blockSize(void* block) {
  return *static_cast<std::size_t*>(block);
}

bool room(std::size_t size) {
  return size <= memory.limit - memory.held;
}

// Zeroed: stb ends a JPEG at its first broken marker and hands back what it decoded so far, so a
// picture that broke off early must show nothing but what was in the file.
void* limitedMalloc(std::size_t size) {
  if (!room(size)) return nullptr;
  void* block = std::calloc(1, size + kBlockHead);
  if (block == nullptr) return nullptr;
  blockSize(block) = size;
  memory.held += size;
  return static_cast<char*>(block) + kBlockHead;
}

void limitedFree(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kBlockHead;
  memory.held -= blockSize(block);
  std::free(block);
}

// A block that moves is held twice while it is copied.
void* limitedRealloc(void* p, std::size_t size) {
  if (p == nullptr) return limitedMalloc(size);
  if (!room(size)) return nullptr;
  void* block = static_cast<char*>(p) - kBlockHead;
  const std::size_t old = blockSize(block);
  void* moved = std::realloc(block, size + kBlockHead);
  if (moved == nullptr) return nullptr;
  blockSize(moved) = size;
  memory.held = memory.held - old + size;
  return static_cast<char*>(moved) + kBlockHead;
}

}  // namespace

#define STBI_MALLOC(size) limitedMalloc(size)
#define STBI_REALLOC(p, size) limitedRealloc(p, size)
#define STBI_FREE(p) limitedFree(p)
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
#define STBIR_MALLOC(size, context) ((void)(context), limitedMalloc(size))
#define STBIR_FREE(p, context) ((void)(context), limitedFree(p))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <deprecated/stb_image_resize.h>

namespace dravok::print {

namespace {

LineError refused(std::string what) {
  return LineError{LineError::Kind::invalid, "resim " + std::move(what)};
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

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + count; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return v;
}

// The size in a PNG's first chunk (IHDR), which the format puts at a fixed place: stb's own
// reading takes some huge sizes for a broken file, and the refusal should say how large it is.
std::optional<Size> pngSize(std::string_view bytes) {
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return Size{bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
}

// What of a PNG's header decides the buffers of its decoding.
struct PngFormat {
  int channels = 4;  // of its colour type: 1 grey or palette, 2 grey and alpha, 3 RGB, 4 RGBA
  int depth = 16;    // bits per sample
  bool palette = false;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk: a grey or RGB picture gains an alpha channel
};

// Read from IHDR and the chunks before the first image data; the costliest format for what does
// not read.
PngFormat pngFormat(std::string_view bytes) {
  PngFormat format;
  if (bytes.size() < 33) return format;
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  const unsigned colour = static_cast<unsigned char>(bytes[25]);
  if (colour < 7 && channels[colour] != 0) format.channels = channels[colour];
  format.depth = std::clamp<int>(static_cast<unsigned char>(bytes[24]), 1, 16);
  format.palette = colour == 3;
  format.interlaced = bytes[28] != 0;
  for (std::size_t at = 33; at + 8 <= bytes.size();) {
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type == "tRNS") format.transparency = true;
    at += 12 + std::size_t{bigEndian(bytes, at, 4)};
  }
  return format;
}

// What of a JPEG's frame header (SOF) decides the buffers of its decoding.
struct JpegFormat {
  int components = 4;
  bool progressive = true;
};

// From the first frame header among the segments before the scan; the costliest format when there
// is none to read.
JpegFormat jpegFormat(std::string_view bytes) {
  for (std::size_t at = 2; at + 4 <= bytes.size();) {
    if (bytes[at] != '\xFF') break;
    const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // a marker without a segment
      at += 2;
      continue;
    }
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && at + 10 <= bytes.size()) {
      return JpegFormat{std::clamp<int>(static_cast<unsigned char>(bytes[at + 9]), 1, 4),
                        marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE};
    }
    if (marker == 0xDA) break;
    at += 2 + std::size_t{bigEndian(bytes, at + 2, 2)};
  }
  return JpegFormat{};
}

// The memory a decode holds at most at once. `stb` is what stb_image and the resizer hold at the
// peak of their steps, counted by the allocation functions above; `total` adds the agent's own
// copies after them (the picture scaled to the paper and its dots).
struct DecodeCost {
  std::uint64_t stb = 0;
  std::uint64_t total = 0;
};

// stb's own state beside its buffers: a JPEG decoder's tables take some 20 KiB.
constexpr std::uint64_t kDecoderState = 64 << 10;

DecodeCost decodeCost(std::uint64_t stbPeak, std::uint64_t width, std::uint64_t height,
                      std::uint64_t keptChannels, std::uint64_t paperDots) {
  const std::uint64_t pixels = width * height * keptChannels;
  const std::uint64_t error = 8 * (std::min(width, paperDots) + 2);
  DecodeCost cost;
  if (width <= paperDots) {
    cost.stb = std::max(stbPeak, pixels);
    cost.total = std::max(stbPeak, pixels + width * height + error);
  } else {
    const std::uint64_t scaled =
        paperDots * std::max<std::uint64_t>(1, height * paperDots / width + 1);
    // The resizer's weights of each input row and column, its rows in floats.
    const std::uint64_t resizer = 64 * (width + height + paperDots) + kDecoderState;
    cost.stb = std::max(stbPeak, pixels + resizer);
    cost.total = std::max({stbPeak, pixels + resizer + scaled, 2 * scaled + error});
  }
  cost.stb += kDecoderState;
  cost.total += kDecoderState;
  return cost;
}

// A PNG's steps: the data chunks joined, then unpacked into rows (an interlaced picture's rows
// outgrow stb's first guess and the buffer doubles, held twice while it moves); the rows filtered
// into the picture (an interlaced one pass by pass beside it) and a palette's colours looked up;
// its channels turned to the `kept` ones, and 16 bits to 8.
std::uint64_t pngPeak(const PngFormat& f, std::uint64_t w, std::uint64_t h, std::uint64_t file,
                      std::uint64_t kept) {
  const std::uint64_t sample = f.depth == 16 ? 2 : 1;
  const std::uint64_t rowBytes = (w * f.channels * f.depth + 7) / 8;
  const std::uint64_t raw = h * (rowBytes + 1);
  const std::uint64_t joined = 3 * file + 8192;  // grown by doubling, held twice while it moves
  const std::uint64_t unpacked = f.interlaced ? 2 * raw : raw;
  const std::uint64_t outChannels = f.palette ? 1 : f.channels + (f.transparency ? 1 : 0);
  const std::uint64_t picture = w * h * outChannels * sample;
  const std::uint64_t pass = f.interlaced ? w * ((h + 1) / 2) * outChannels * sample : 0;
  const std::uint64_t colours = f.palette ? w * h * 4 : 0;
  const std::uint64_t converted = (f.palette ? w * h * 4 : picture) + w * h * kept * sample;
  const std::uint64_t eightBits = sample == 2 ? w * h * kept * 3 : 0;
  return std::max({joined + (f.interlaced ? 3 * raw : raw),
                   unpacked + picture + pass + 2 * rowBytes + colours, converted, eightBits});
}

// A JPEG's steps: each component's samples in whole blocks (with a progressive picture's
// coefficients, two bytes a sample), a row of each, and the picture.
std::uint64_t jpegPeak(const JpegFormat& f, std::uint64_t w, std::uint64_t h, std::uint64_t kept) {
  const std::uint64_t samples = (w + 32) * (h + 32) + 16;
  return f.components * (samples * (f.progressive ? 3 : 1) + w + 3) + w * h * kept;
}

// A JPEG cut short has no end marker (EOI) after its scan: stb would decode it as far as it
// goes and hand back the whole picture, taking all of its memory for nothing.
bool jpegEnds(std::string_view bytes) {
  const std::size_t scan = bytes.find("\xFF\xDA");
  const std::size_t end = bytes.rfind("\xFF\xD9");
  return scan != std::string_view::npos && end != std::string_view::npos && end > scan;
}

LineError tooLarge(std::uint64_t width, std::uint64_t height) {
  return refused("çok büyük: " + std::to_string(width) + " × " + std::to_string(height) +
                 " nokta (en çok " + std::to_string(kMaxImageDots) + " × " +
                 std::to_string(kMaxImageDots) + ")");
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Grey levels to dots by Floyd–Steinberg error diffusion: a pixel at 0 or 255 carries no error,
// so a black-and-white picture keeps every dot.
printer::Picture dither(const std::uint8_t* grey, int width, int height) {
  printer::Picture picture(width, height);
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

// The allocation functions' account for one decode on this thread, closed when it ends.
class DecodeAccount {
 public:
  explicit DecodeAccount(std::size_t limit) { memory = DecodeMemory{0, limit}; }
  DecodeAccount(const DecodeAccount&) = delete;
  DecodeAccount& operator=(const DecodeAccount&) = delete;
  ~DecodeAccount() { memory.limit = 0; }
};

std::string mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

}  // namespace

DecodeBudget& pictureBudget() {
  static DecodeBudget budget(kDecodeBudgetBytes, kDecodeWait);
  return budget;
}

Result<printer::Picture, LineError> decodeImage(std::string_view base64, int paperDots,
                                                DecodeBudget& budget) {
  const std::optional<std::string> bytes = fromBase64(base64);
  if (!bytes) return refused("base64 değil");
  const bool png = isPng(*bytes);
  if (!png && !isJpeg(*bytes)) return refused("PNG ya da JPEG değil");
  const LineError broken = refused("çözülemedi: dosya bozuk ya da eksik");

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
  dimensionLimit = 1u << 24;
  {
    const DecodeAccount header(1u << 20);
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return broken;
  }
  if (width > kMaxImageDots || height > kMaxImageDots) return tooLarge(width, height);
  if (!png && !jpegEnds(*bytes)) return broken;

  // Grey, and alpha when the picture has it: a transparent background is paper.
  const bool alpha = channels == 2 || channels == 4;
  const int kept = alpha ? 2 : 1;
  const std::uint64_t peak = png ? pngPeak(pngFormat(*bytes), width, height, bytes->size(), kept)
                                 : jpegPeak(jpegFormat(*bytes), width, height, kept);
  const DecodeCost cost = decodeCost(peak, width, height, kept, paperDots);
  if (cost.total > budget.capacity()) {
    return refused("çok büyük: " + std::to_string(width) + " × " + std::to_string(height) +
                   " nokta, bu biçimde çözmek " + mebibytes(cost.total) + " bellek ister (en çok " +
                   mebibytes(budget.capacity()) + ")");
  }
  const std::optional<DecodeBudget::Token> share = budget.take(cost.total);
  if (!share) {
    return LineError{LineError::Kind::busy,
                     "Nimbrel şu anda başka büyük resimleri işliyor; biraz sonra yeniden deneyin."};
  }

  const DecodeAccount account(cost.stb);
  dimensionLimit = kMaxImageDots;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, kept));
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
  if (!stbir_resize_uint8(grey, width, height, 0, scaled.data(), paperDots, scaledHeight, 0, 1)) {
    return broken;
  }
  pixels.reset();
  return dither(scaled.data(), paperDots, scaledHeight);
}

}  // namespace dravok::print
