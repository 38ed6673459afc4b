/*
 * Appends the ESC/POS bytes of QR codes, barcodes and raster pictures to the caller's string;
 * nothing is kept between calls. Fixed commands are appended with their length, because many hold
 * zero bytes at which a plain C string would end.
 */
#include "agent/print/code_commands.h"

#include <algorithm>

namespace dravok::print {

namespace {

// Low byte first: 300 goes out as 2C 01. Two bytes hold at most 65535.
void appendLow(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

void appendQr(std::string& out, std::string_view text, int moduleDots) {
  out.append("\x1d\x28\x6b\x04\x00\x31\x41\x32\x00", 9);
  out.append("\x1d\x28\x6b\x03\x00\x31\x43", 7);
  out.push_back(static_cast<char>(moduleDots));
  out.append("\x1d\x28\x6b\x03\x00\x31\x45\x31", 8);
  out.append("\x1d\x28\x6b", 3);
  // The count takes in the three bytes before the text: 20 bytes of text give 23, sent as 17 00.
  appendLow(out, text.size() + 3);
  out.append("\x31\x50\x30", 3);
  out.append(text);
  out.append("\x1d\x28\x6b\x03\x00\x31\x51\x30", 8);
}

void appendBarcode(std::string& out, const printer::LinearCode& code, int moduleDots) {
  out.append("\x1d\x68", 2);
  out.push_back(static_cast<char>(kBarcodeDots));
  out.append("\x1d\x77", 2);
  out.push_back(static_cast<char>(moduleDots));
  out.append("\x1d\x48\x02\x1d\x66\x00", 6);
  std::string data = code.data;
  if (code.symbology == printer::Symbology::code128) {
    // Code set B from the start; a "{" of the data is sent doubled.
    data = "{B";
    // "A{1" becomes "{BA{{1", 6 bytes.
    for (char c : code.data) {
      data.push_back(c);
      if (c == '{') data.push_back('{');
    }
  }
  out.append("\x1d\x6b", 2);
  out.push_back(static_cast<char>(printer::symbologyInfo(code.symbology).gsK));
  // Counted after the prefix and the doubling; one byte holds it, so the data may take at most
  // 255.
  out.push_back(static_cast<char>(data.size()));
  out.append(data);
}

void appendRaster(std::string& out, const printer::Picture& picture, char alignment, int paperDots,
                  std::vector<std::size_t>* breaks) {
  const int bytesAcross = (picture.width + 7) / 8;
  const int padded = bytesAcross * 8;
  // How far the picture moves right within its padded rows. Centred on 576 dots, a width of 100 is
  // padded to 104: 238 - 236 = 2. Aligned right it is 4.
  int left = 0;
  if (alignment == 1)
    left = std::max(0, (paperDots - picture.width) / 2) - std::max(0, (paperDots - padded) / 2);
  if (alignment == 2) left = padded - picture.width;
  left = std::clamp(left, 0, padded - picture.width);
  for (int top = 0; top < picture.height; top += kRasterBandRows) {
    const int rows = std::min(kRasterBandRows, picture.height - top);
    out.append("\x1d\x76\x30\x00", 4);
    appendLow(out, static_cast<std::size_t>(bytesAcross));
    appendLow(out, static_cast<std::size_t>(rows));
    const std::size_t start = out.size();
    // Starts all white, as the loop below only sets bits.
    out.append(static_cast<std::size_t>(bytesAcross) * rows, '\0');
    for (int y = 0; y < rows; ++y) {
      char* row = out.data() + start + static_cast<std::size_t>(y) * bytesAcross;
      for (int x = 0; x < picture.width; ++x) {
        if (!picture.at(x, top + y)) continue;
        const int dot = left + x;
        // The highest bit is the leftmost dot: dot 10 is 0x20 of byte 1.
        row[dot >> 3] =
            static_cast<char>(static_cast<unsigned char>(row[dot >> 3]) | (0x80 >> (dot & 7)));
      }
    }
    if (breaks) breaks->push_back(out.size());
  }
}

}  // namespace dravok::print
