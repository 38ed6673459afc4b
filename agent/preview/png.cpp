#include "agent/preview/png.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>

namespace {

// stb_image_write hands the filtered rows to zlib rather than to its own, slower deflate. A
// receipt is mostly runs of paper, so zlib's run-length strategy at its fastest level keeps a
// 100-line receipt within a few milliseconds at nearly the size of its best compression. The
// buffer is stb's to free, with free().
unsigned char* zlibCompress(unsigned char* data, int size, int* outSize, int /*quality*/) {
  uLong capacity = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(capacity));
  if (!out) return nullptr;
  z_stream z{};
  bool ok = deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) == Z_OK;
  if (ok) {
    z.next_in = data;
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(capacity);
    ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    capacity = z.total_out;
    deflateEnd(&z);
  }
  if (!ok || capacity > static_cast<uLong>(std::numeric_limits<int>::max())) {
    std::free(out);
    return nullptr;
  }
  *outSize = static_cast<int>(capacity);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS zlibCompress
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace dravok::preview {

namespace {

// Every row filtered against the one above ("up"): paper and repeated rows become zeros. Trying
// all five filters on every row, stb's default, took four times as long for a smaller gain.
// Set once, before any request runs.
const bool kUpFilterChosen = (stbi_write_force_png_filter = 2, true);

}  // namespace

std::string encodePng(const Bitmap& bitmap) {
  (void)kUpFilterChosen;
  std::string out;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &out, bitmap.width, bitmap.height, 1, bitmap.pixels.data(),
                              bitmap.width)) {
    return {};
  }
  return out;
}

}  // namespace dravok::preview
