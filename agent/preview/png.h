#pragma once
// A grey-scale picture as PNG bytes.

#include <string>

#include "agent/preview/raster.h"

namespace dravok::preview {

// The PNG file of `bitmap`: 8-bit grey, deflated by zlib. Empty only if zlib fails.
std::string encodePng(const Bitmap& bitmap);

}  // namespace dravok::preview
