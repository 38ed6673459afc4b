#include "agent/print/last_receipt.h"

#include "agent/preview/preview.h"

namespace dravok::print {

void LastReceipt::keep(std::string escpos, int widthDots) {
  std::lock_guard lock(mutex_);
  escpos_ = std::move(escpos);
  widthDots_ = widthDots;
}

// Drawn when the page asks, from a copy, so a print never waits for a picture.
std::string LastReceipt::png() const {
  std::string escpos;
  int widthDots = 0;
  {
    std::lock_guard lock(mutex_);
    if (escpos_.empty()) return {};
    escpos = escpos_;
    widthDots = widthDots_;
  }
  return preview::previewPng(escpos, widthDots);
}

}  // namespace dravok::print
