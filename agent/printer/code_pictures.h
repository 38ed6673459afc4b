#pragma once
// QR codes and barcodes drawn as the printer prints them: each module a square or a bar of whole
// dots, a barcode's readable text in font A below its bars. The preview draws GS ( k and GS k
// with these, and a receipt that sends its codes as raster images sends these pictures.

#include "agent/printer/codes.h"
#include "agent/printer/picture.h"

namespace dravok::printer {

// Between a barcode's bars and its readable text.
inline constexpr int kHumanTextGapDots = 4;

// Where GS H puts a barcode's readable text.
enum class HumanText { none, above, below, both };

// Each module `moduleDots` square; no quiet zone, as the printer prints none.
Picture qrPicture(const QrCode& code, int moduleDots);

// How tall barcodePicture draws bars `barDots` tall with their text.
int barcodePictureHeight(int barDots, HumanText text);

// Bars `moduleDots` wide per module and `barDots` tall, the text centred on them; at most
// `maxWidth` dots wide (the paper), cut at its right edge.
Picture barcodePicture(const LinearCode& code, int moduleDots, int barDots, HumanText text,
                       int maxWidth);

}  // namespace dravok::printer
