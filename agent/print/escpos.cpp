#include "agent/print/escpos.h"

#include "agent/print/encode.h"
#include "agent/print/wrap.h"

namespace dravok::print {

std::int64_t effectiveWidth(std::int64_t width) {
  return (width == 32 || width == 42 || width == 48) ? width : 48;
}

std::string buildEscPos(PrintJob job) {
  const std::int64_t width = effectiveWidth(job.width);
  std::string out;
  std::size_t textBytes = 0;
  for (const auto& line : job.lines) textBytes += line.text.size();
  out.reserve(32 + textBytes + job.lines.size() * 16);

  out.append("\x1b\x40", 2);
  if (job.drawer) out.append(kDrawerPulse);
  if (job.codepage >= 1 && job.codepage <= 255) {
    out.append("\x1b\x74", 2);
    out.push_back(static_cast<char>(job.codepage));
  }

  std::string scratch;
  std::vector<std::size_t> offsets;
  std::vector<std::string_view> pieces;
  for (const auto& line : job.lines) {
    const char align = line.align == "c" ? 1 : line.align == "r" ? 2 : 0;
    out.append("\x1b\x61", 2);
    out.push_back(align);
    if (line.bold) out.append("\x1b\x45\x01", 3);
    if (line.doubleSize) out.append("\x1d\x21\x11", 3);
    wrapInto(line.text, line.doubleSize ? width / 2 : width, scratch, offsets, pieces);
    for (std::string_view piece : pieces) {
      appendEncoded(out, piece, job.codepage);
      out.push_back('\n');
    }
    // Size back to normal before emphasis off.
    if (line.doubleSize) out.append("\x1d\x21\x00", 3);
    if (line.bold) out.append("\x1b\x45\x00", 3);
  }

  out.append("\x1b\x61\x00", 3);
  out.append("\x1b\x64\x04", 3);
  if (job.cut) out.append("\x1d\x56\x42\x00", 4);
  return out;
}

}  // namespace dravok::print
