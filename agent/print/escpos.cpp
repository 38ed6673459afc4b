#include "agent/print/escpos.h"

#include "agent/preview/escpos_reader.h"
#include "agent/print/code_commands.h"
#include "agent/print/encode.h"
#include "agent/print/line_content.h"
#include "agent/print/wrap.h"
#include "agent/printer/code_pictures.h"

namespace dravok::print {

namespace {

// Working space of the text wrapping, reused from line to line.
struct WrapSpace {
  std::string scratch;
  std::vector<std::size_t> offsets;
  std::vector<std::string_view> pieces;
};

// The line's text, piece by piece, between its mode bytes.
void appendText(std::string& out, const Line& line, std::int64_t width, std::int64_t codepage,
                WrapSpace& space, Receipt& receipt) {
  if (line.bold) out.append("\x1b\x45\x01", 3);
  if (line.doubleSize) out.append("\x1d\x21\x11", 3);
  if (line.underline) out.append("\x1b\x2d\x01", 3);
  if (line.reverse) out.append("\x1d\x42\x01", 3);
  wrapInto(line.text, line.doubleSize ? width / 2 : width, space.scratch, space.offsets,
           space.pieces);
  for (std::string_view piece : space.pieces) {
    receipt.replaced += appendEncoded(out, piece, codepage);
    out.push_back('\n');
    receipt.breaks.push_back(out.size());
  }
  // Modes off in the reverse order; the size back to normal before emphasis off.
  if (line.reverse) out.append("\x1d\x42\x00", 3);
  if (line.underline) out.append("\x1b\x2d\x00", 3);
  if (line.doubleSize) out.append("\x1d\x21\x00", 3);
  if (line.bold) out.append("\x1b\x45\x00", 3);
}

void appendContent(std::string& out, const Line& line, const LineContent& content, char align,
                   int paper, bool codesAsImage, std::vector<std::size_t>& breaks) {
  if (const auto* qr = std::get_if<QrContent>(&content)) {
    if (codesAsImage)
      return appendRaster(out, printer::qrPicture(qr->code, qr->moduleDots), align, paper, &breaks);
    return appendQr(out, line.qr, qr->moduleDots);
  }
  if (const auto* barcode = std::get_if<BarcodeContent>(&content)) {
    if (codesAsImage) {
      return appendRaster(out,
                          printer::barcodePicture(barcode->code, barcode->moduleDots, kBarcodeDots,
                                                  printer::HumanText::below, paper),
                          align, paper, &breaks);
    }
    return appendBarcode(out, barcode->code, barcode->moduleDots);
  }
  if (const auto* picture = std::get_if<printer::Picture>(&content)) {
    appendRaster(out, *picture, align, paper, &breaks);
  }
}

std::string tooLong() {
  return "Fiş çok uzun: en fazla " + std::to_string(preview::kMaxHeightDots) +
         " nokta (yaklaşık 2 m) basılabilir";
}

}  // namespace

std::int64_t effectiveWidth(std::int64_t width) {
  return (width == 32 || width == 42 || width == 48) ? width : 48;
}

int paperDots(std::int64_t width) {
  return static_cast<int>(effectiveWidth(width)) * printer::kDotsPerCharacter;
}

Receipt buildReceipt(const PrintJob& job) {
  const std::int64_t width = effectiveWidth(job.width);
  const int paper = paperDots(job.width);
  Receipt receipt;
  std::string& out = receipt.bytes;
  std::size_t textBytes = 0;
  for (const auto& line : job.lines) textBytes += line.text.size();
  out.reserve(32 + textBytes + job.lines.size() * 16);

  out.append("\x1b\x40", 2);
  if (job.drawer) out.append(kDrawerPulse);
  if (job.codepage >= 1 && job.codepage <= 255) {
    out.append("\x1b\x74", 2);
    out.push_back(static_cast<char>(job.codepage));
  }

  WrapSpace space;
  preview::PaperLength length(paper);
  for (std::size_t i = 0; i < job.lines.size(); ++i) {
    const Line& line = job.lines[i];
    const char align = line.align == "c" ? 1 : line.align == "r" ? 2 : 0;
    out.append("\x1b\x61", 2);
    out.push_back(align);
    const bool plain =
        line.qr.empty() && line.barcode.empty() && line.barcodeType.empty() && line.image.empty();
    if (plain) {
      appendText(out, line, width, job.codepage, space, receipt);
    } else {
      auto content = lineContent(line, paper);
      if (!content && content.error().kind == LineError::Kind::busy) {
        receipt.busy = content.error().message;
        return receipt;
      }
      if (!content) {
        receipt.problems.push_back({i + 1, content.error().message});
      } else {
        appendContent(out, line, *content, align, paper, job.codesAsImage, receipt.breaks);
        receipt.breaks.push_back(out.size());
      }
      // Below the code, its text when there is any.
      if (!line.text.empty()) appendText(out, line, width, job.codepage, space, receipt);
    }
    // Nothing is built past the line that goes beyond the preview's length.
    length.readOn(out);
    if (!length.fits()) {
      receipt.problems.push_back({i + 1, tooLong()});
      return receipt;
    }
  }

  out.append("\x1b\x61\x00", 3);
  out.append("\x1b\x64\x04", 3);
  if (job.cut) out.append("\x1d\x56\x42\x00", 4);
  length.end(out);
  if (!length.fits() && !job.lines.empty())
    receipt.problems.push_back({job.lines.size(), tooLong()});
  return receipt;
}

std::string buildEscPos(PrintJob job) {
  return buildReceipt(job).bytes;
}

std::string problemMessage(const std::vector<LineProblem>& problems) {
  std::string message;
  for (const auto& p : problems) {
    if (!message.empty()) message += "; ";
    message += "Satır " + std::to_string(p.line) + ": " + p.message;
  }
  return message;
}

}  // namespace dravok::print
