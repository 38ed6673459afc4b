#pragma once
// Print jobs for the preview's tests, written as briefly as the receipts they stand for.

#include <string>
#include <vector>

#include "agent/print/print_job.h"

namespace dravok::preview {

inline print::Line line(std::string text, std::string align = "", bool bold = false,
                        bool doubleSize = false) {
  return {
      .text = std::move(text), .align = std::move(align), .bold = bold, .doubleSize = doubleSize};
}

inline print::PrintJob job(std::int64_t width, std::int64_t codepage,
                           std::vector<print::Line> lines, bool cut = false, bool drawer = false) {
  print::PrintJob j;
  j.width = width;
  j.codepage = codepage;
  j.lines = std::move(lines);
  j.cut = cut;
  j.drawer = drawer;
  return j;
}

}  // namespace dravok::preview
