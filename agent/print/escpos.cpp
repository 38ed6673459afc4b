#include "agent/print/escpos.h"

#include "agent/print/encode.h"
#include "agent/print/wrap.h"

namespace dravok {

std::int64_t effectiveWidth(std::int64_t width) {
  return (width == 32 || width == 42 || width == 48) ? width : 48;
}

std::string buildEscPos(PrintJob job) {
  const std::int64_t width = effectiveWidth(job.Width);
  std::string out;
  std::size_t textBytes = 0;
  for (const auto& line : job.Lines) textBytes += line.T.size();
  out.reserve(32 + textBytes + job.Lines.size() * 16);

  out.append("\x1b\x40", 2);
  if (job.Drawer) out.append(kDrawerPulse);
  if (job.Codepage >= 1 && job.Codepage <= 255) {
    out.append("\x1b\x74", 2);
    out.push_back(static_cast<char>(job.Codepage));
  }

  std::string scratch;
  std::vector<std::size_t> offsets;
  std::vector<std::string_view> pieces;
  for (const auto& line : job.Lines) {
    const char align = line.A == "c" ? 1 : line.A == "r" ? 2 : 0;
    out.append("\x1b\x61", 2);
    out.push_back(align);
    if (line.B) out.append("\x1b\x45\x01", 3);
    if (line.H) out.append("\x1d\x21\x11", 3);
    escpos::wrapInto(line.T, line.H ? width / 2 : width, scratch, offsets, pieces);
    for (std::string_view piece : pieces) {
      escpos::appendEncoded(out, piece, job.Codepage);
      out.push_back('\n');
    }
    // Size back to normal before emphasis off.
    if (line.H) out.append("\x1d\x21\x00", 3);
    if (line.B) out.append("\x1b\x45\x00", 3);
  }

  out.append("\x1b\x61\x00", 3);
  out.append("\x1b\x64\x04", 3);
  if (job.Cut) out.append("\x1d\x56\x42\x00", 4);
  return out;
}

}  // namespace dravok
