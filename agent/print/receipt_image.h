#pragma once
// A line's "image" as the printer's dots: base64 text of a PNG or JPEG, checked by its header
// before any pixel is decoded, scaled down to the paper when wider (never up) and turned to
// black and white. Black and white pixels stay exactly as they are; greys are dithered.
// Decoding first takes its share of the memory of the pictures decoded at once: what its header
// says the decoding holds at its peak, to which the decoder is then held.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "agent/print/decode_budget.h"
#include "agent/print/line_error.h"
#include "agent/printer/picture.h"
#include "common/result.h"

namespace dravok::print {

// Neither side of a picture may be larger.
inline constexpr int kMaxImageDots = 4096;

// The memory of the pictures decoded at once: the largest picture a canvas gives (4096 × 4096
// RGBA, 128 MiB at the peak of its decoding) and 16 MiB beside it, room for the logos of receipts
// printed meanwhile (a 576 × 200 RGBA logo takes under 1 MiB).
inline constexpr std::size_t kDecodeBudgetBytes = std::size_t{144} << 20;
// How long a picture waits for its share before its receipt is refused as busy: the time of a
// few of the largest pictures decoded before it.
inline constexpr std::chrono::milliseconds kDecodeWait{2000};

// The agent's budget: kDecodeBudgetBytes, kDecodeWait.
DecodeBudget& pictureBudget();

// `base64` may start with a "data:image/...;base64," prefix and hold line breaks. A picture whose
// decoding would hold more than the whole budget is refused as too large; one that waited out
// kDecodeWait (the budget's wait) is busy.
Result<printer::Picture, LineError> decodeImage(std::string_view base64, int paperDots,
                                                DecodeBudget& budget = pictureBudget());

}  // namespace dravok::print
