#pragma once
// A line's "image" as the printer's dots: base64 text of a PNG or JPEG, checked by its header
// before any pixel is decoded, scaled down to the paper when wider (never up) and turned to
// black and white. Black and white pixels stay exactly as they are; greys are dithered.

#include <string_view>

#include "agent/preview/picture.h"
#include "common/result.h"

namespace dravok::print {

// Neither side of a picture may be larger.
inline constexpr int kMaxImageDots = 4096;

// `base64` may start with a "data:image/...;base64," prefix and hold line breaks.
Result<preview::Picture> decodeImage(std::string_view base64, int paperDots);

}  // namespace dravok::print
