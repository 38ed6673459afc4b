#include "agent/preview/preview.h"

#include "agent/preview/escpos_reader.h"
#include "agent/preview/png.h"
#include "agent/preview/raster.h"

namespace dravok::preview {

std::string previewPng(std::string_view escpos, int widthDots) {
  return encodePng(drawReceipt(readEscPos(escpos, widthDots)));
}

}  // namespace dravok::preview
