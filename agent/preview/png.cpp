#include "agent/preview/png.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>

namespace {

// stb_image_write's own deflate is slow on tall pictures; zlib does the compression instead.
// The buffer is stb's to free, with free().
unsigned char* zlibCompress(unsigned char* data, int size, int* outSize, int /*quality*/) {
  uLongf capacity = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(capacity));
  if (!out) return nullptr;
  if (compress2(out, &capacity, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK ||
      capacity > static_cast<uLongf>(std::numeric_limits<int>::max())) {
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

std::string encodePng(const Bitmap& bitmap) {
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
