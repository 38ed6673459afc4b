#pragma once
// The ESC/POS commands of a receipt line's QR code, barcode or picture.

#include <string>
#include <string_view>
#include <vector>

#include "agent/printer/codes.h"
#include "agent/printer/picture.h"

namespace dravok::print {

// A barcode's bars are this tall: 10 mm.
inline constexpr int kBarcodeDots = 80;
// GS v 0 sends a picture in bands of at most this many rows, so no band overflows the
// printer's receive buffer.
inline constexpr int kRasterBandRows = 256;

// GS ( k: model 2, `moduleDots` per module, level M, the text stored, then printed.
void appendQr(std::string& out, std::string_view text, int moduleDots);

// GS h, GS w, the readable text below the bars in font A (GS H 2, GS f 0), then GS k.
void appendBarcode(std::string& out, const printer::LinearCode& code, int moduleDots);

// GS v 0, band by band. The rows are whole bytes wide; the dots are placed in them so that
// they land on the paper where the same picture `alignment` aligns (ESC a n) would: the
// printer aligns the padded width.
// Each band's end goes to `breaks` when it is given.
void appendRaster(std::string& out, const printer::Picture& picture, char alignment, int paperDots,
                  std::vector<std::size_t>* breaks = nullptr);

}  // namespace dravok::print
