#include "agent/preview/escpos_reader.h"

#include <algorithm>

#include "agent/preview/code_pages.h"
#include "agent/printer/code_pictures.h"
#include "agent/printer/codes.h"
#include "agent/printer/font.h"
#include "common/text/utf.h"

namespace dravok::preview {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kLf = 0x0A;
constexpr int kAnnotationDots = printer::kLineSpacingDots;
constexpr int kCutDots = 16;

// The QR code functions of GS ( k as ESC @ leaves them.
struct QrModes {
  int model = 2;  // 1, 2 or 3 (micro QR)
  int moduleDots = 3;
  printer::QrLevel level = printer::QrLevel::low;
  std::string data;  // stored by function 180
  bool stored = false;
};

// The printer's state, as ESC @ leaves it.
struct Modes {
  const UpperHalf* table = &kPc437;
  Align align = Align::left;
  bool bold = false;
  int widthScale = 1;
  int heightScale = 1;
  int underline = 0;
  bool reverse = false;
  int barDots = 162;                                        // GS h
  int moduleDots = 3;                                       // GS w
  printer::HumanText humanText = printer::HumanText::none;  // GS H
  QrModes qr;
};

// Code 128 data as GS k carries it in code set B: "{B", then the characters with "{" doubled.
// nullopt for data that selects another set or shifts, which the reader does not draw.
std::optional<std::string> code128SetB(std::string_view data) {
  if (data.substr(0, 2) != "{B") return std::nullopt;
  std::string text;
  for (std::size_t i = 2; i < data.size(); ++i) {
    if (data[i] == '{') {
      if (i + 1 >= data.size() || data[i + 1] != '{') return std::nullopt;
      ++i;
    }
    text.push_back(data[i]);
  }
  return text;
}

Row plainRow(Row::Kind kind, int dots) {
  Row row;
  row.kind = kind;
  row.dots = dots;
  return row;
}

// A row as long as a picture of `dots` rows, with nothing to draw.
printer::Picture lengthOnly(int dots) {
  printer::Picture picture;
  picture.height = dots;
  return picture;
}

class Reader {
 public:
  // `draw`: the rows with their characters and pictures, as readEscPos gives them; else only
  // the paper's length is counted, and no picture is made.
  Reader(int widthDots, bool draw) : draw_(draw) { receipt_.widthDots = widthDots; }

  // Reads on in `bytes`, the same stream as before with more at its end. A command that is not
  // all there waits for the bytes after it, unless `last` says none come.
  void readOn(std::string_view bytes, bool last) {
    bytes_ = bytes;
    last_ = last;
    waiting_ = false;
    while (pos_ < bytes_.size() && !full_ && !waiting_) step();
    if (last && lineLength_ > 0) addRow(lineRow(Row::Kind::unprinted));
  }

  PrintedReceipt& receipt() { return receipt_; }
  int dots() const { return receipt_.heightDots; }
  bool full() const { return full_; }

 private:
  // One command, control byte or character.
  void step() {
    const char b = bytes_[pos_];
    if (b == kEsc) return escape();
    if (b == kGs) return groupSeparator();
    if (b == kLf) {
      ++pos_;
      return addRow(lineRow(Row::Kind::text));  // a bare LF prints an empty line
    }
    if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F) return unknown(1);
    ++pos_;
    addCharacter(static_cast<unsigned char>(b));
  }

  void escape() {
    if (!complete(2)) return;
    const unsigned char n = available(3) ? static_cast<unsigned char>(bytes_[pos_ + 2]) : 0;
    switch (bytes_[pos_ + 1]) {
      case '@':
        pos_ += 2;
        if (lineLength_ > 0) addRow(lineRow(Row::Kind::unprinted));
        modes_ = Modes{};
        return;
      case 'p':
        if (!complete(5)) return;
        if (n != 0 && n != 1 && n != '0' && n != '1') return unknown(5);
        pos_ += 5;
        return addRow(plainRow(Row::Kind::drawer, kAnnotationDots));
      case 't':
        if (!complete(3)) return;
        pos_ += 3;
        modes_.table = selectedTable(n);
        return;
      case 'a':
        if (!complete(3)) return;
        if (n > 2 && (n < '0' || n > '2')) return unknown(3);
        pos_ += 3;
        modes_.align = static_cast<Align>(n % 48);
        return;
      case 'E':
        if (!complete(3)) return;
        pos_ += 3;
        modes_.bold = (n & 1) != 0;
        return;
      case '-':
        if (!complete(3)) return;
        if (n > 2 && (n < '0' || n > '2')) return unknown(3);
        pos_ += 3;
        modes_.underline = n % 48;
        return;
      case 'd':
        if (!complete(3)) return;
        pos_ += 3;
        return printLine(n);
      default:
        return unknown(2);
    }
  }

  void groupSeparator() {
    if (!complete(3)) return;
    const unsigned char m = static_cast<unsigned char>(bytes_[pos_ + 2]);
    switch (bytes_[pos_ + 1]) {
      case 'B':
        pos_ += 3;
        modes_.reverse = (m & 1) != 0;
        return;
      case 'h':
        if (m == 0) return unknown(3);
        pos_ += 3;
        modes_.barDots = m;
        return;
      case 'w':
        if (m < 1 || m > 6) return unknown(3);
        pos_ += 3;
        modes_.moduleDots = m;
        return;
      case 'H':
        if (m > 3 && (m < '0' || m > '3')) return unknown(3);
        pos_ += 3;
        modes_.humanText = static_cast<printer::HumanText>(m % 48);
        return;
      case 'f':
        // Font B for the readable text; the preview draws it in font A.
        if (m > 1 && m != '0' && m != '1') return unknown(3);
        pos_ += 3;
        return;
      case 'k':
        return barcode(m);
      case '(':
        if (m != 'k') return unknown(2);
        return twoDimensionalCode();
      case 'v':
        if (m != '0') return unknown(2);
        return rasterImage();
      case '!':
        if ((m & 0x88) != 0) return unknown(3);
        pos_ += 3;
        modes_.widthScale = (m >> 4) + 1;
        modes_.heightScale = (m & 0x07) + 1;
        return;
      case 'V':
        if (m == 0 || m == 1 || m == '0' || m == '1') {
          pos_ += 3;
          return cut(0);
        }
        if (m == 'A' || m == 'B') {
          if (!complete(4)) return;
          const int feedDots = static_cast<unsigned char>(bytes_[pos_ + 3]);
          pos_ += 4;
          return cut(feedDots);
        }
        return unknown(3);
      default:
        return unknown(2);
    }
  }

  // GS k m: the second form (m = 65 to 79) carries its length, the first (m = 0 to 6) ends with
  // a NUL. Only the symbologies of the table are drawn.
  void barcode(unsigned char m) {
    if (m <= 6) {
      const std::size_t end = bytes_.find('\0', pos_ + 3);
      if (end == std::string_view::npos && !last_) {
        waiting_ = true;
        return;
      }
      return unknown(end == std::string_view::npos ? bytes_.size() - pos_ : end + 1 - pos_);
    }
    if (!complete(4)) return;
    const std::size_t size = 4 + static_cast<unsigned char>(bytes_[pos_ + 3]);
    if (!complete(size)) return;
    // Only the symbologies of the receipts are drawn (not UPC-E, CODABAR or Code 93).
    const printer::SymbologyInfo* info = printer::symbologyOfGsK(m);
    if (info == nullptr) return unknown(size);
    std::optional<std::string> data(std::string(bytes_.substr(pos_ + 4, size - 4)));
    if (info->symbology == printer::Symbology::code128) data = code128SetB(*data);
    if (!data) return unknown(size);
    const auto code = printer::encodeLinear(info->symbology, *data);
    // A barcode wider than the paper is not printed at all.
    if (!code || static_cast<int>(code->bars.size()) * modes_.moduleDots > receipt_.widthDots) {
      return unknown(size);
    }
    pos_ += size;
    if (!draw_)
      return addPicture(
          lengthOnly(printer::barcodePictureHeight(modes_.barDots, modes_.humanText)));
    addPicture(printer::barcodePicture(*code, modes_.moduleDots, modes_.barDots, modes_.humanText,
                                       receipt_.widthDots));
  }

  // GS ( k pL pH cn fn ...: the QR code functions (cn = 49) that make, store and print a
  // model 2 symbol.
  void twoDimensionalCode() {
    if (!complete(5)) return;
    const std::size_t size = 5 + static_cast<unsigned char>(bytes_[pos_ + 3]) +
                             256 * static_cast<unsigned char>(bytes_[pos_ + 4]);
    if (!complete(size)) return;
    const std::string_view params = bytes_.substr(pos_ + 5, size - 5);
    if (params.size() < 2 || params[0] != '1') return unknown(size);
    const auto arg = [&](std::size_t i) {
      return i < params.size() ? static_cast<unsigned char>(params[i]) : 0;
    };
    QrModes& qr = modes_.qr;
    switch (params[1]) {
      case 'A':  // model
        if (params.size() != 4 || arg(2) < '1' || arg(2) > '3') return unknown(size);
        qr.model = arg(2) - '0';
        break;
      case 'C':  // module size
        if (params.size() != 3 || arg(2) < 1 || arg(2) > 16) return unknown(size);
        qr.moduleDots = arg(2);
        break;
      case 'E':  // error correction level
        if (params.size() != 3 || arg(2) < '0' || arg(2) > '3') return unknown(size);
        qr.level = static_cast<printer::QrLevel>(arg(2) - '0');
        break;
      case 'P':  // store the data
        if (params.size() < 3 || arg(2) != '0') return unknown(size);
        qr.data = std::string(params.substr(3));
        qr.stored = true;
        break;
      case 'Q': {  // print the stored symbol
        if (params.size() != 3 || arg(2) != '0' || !qr.stored || qr.model != 2) {
          return unknown(size);
        }
        const auto code = printer::encodeQr(qr.data, qr.level);
        if (!code || code->size * qr.moduleDots > receipt_.widthDots) return unknown(size);
        pos_ += size;
        if (!draw_) return addPicture(lengthOnly(code->size * qr.moduleDots));
        return addPicture(printer::qrPicture(*code, qr.moduleDots));
      }
      case 'R':  // the size of the stored symbol, sent back to the host
        break;
      default:
        return unknown(size);
    }
    pos_ += size;
  }

  // GS v 0 m xL xH yL yH: x bytes by y rows of dots, doubled across when bit 0 of m is set and
  // down when bit 1 is. Dots beyond the paper's edge are not printed.
  void rasterImage() {
    if (!complete(8)) return;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes_[pos_ + i]); };
    const int m = byteAt(3);
    const int bytesAcross = byteAt(4) + 256 * byteAt(5);
    const int rows = byteAt(6) + 256 * byteAt(7);
    if ((m > 3 && (m < '0' || m > '3')) || bytesAcross == 0 || rows == 0) return unknown(8);
    const std::size_t size = 8 + static_cast<std::size_t>(bytesAcross) * rows;
    if (!complete(size)) return;
    const int across = (m & 1) ? 2 : 1;
    const int down = (m & 2) ? 2 : 1;
    if (receipt_.heightDots + rows * down > kMaxHeightDots) {
      pos_ += size;
      return addRow(plainRow(Row::Kind::picture, rows * down));  // marks the rest not drawn
    }
    if (!draw_) {
      pos_ += size;
      return addPicture(lengthOnly(rows * down));
    }
    printer::Picture picture(std::min(bytesAcross * 8 * across, receipt_.widthDots), rows * down);
    const std::string_view data = bytes_.substr(pos_ + 8, size - 8);
    for (int y = 0; y < picture.height; ++y) {
      const std::string_view row = data.substr(static_cast<std::size_t>(y / down) * bytesAcross);
      for (int x = 0; x < picture.width; ++x) {
        const int dot = x / across;
        if (static_cast<unsigned char>(row[dot >> 3]) & (0x80 >> (dot & 7))) picture.set(x, y);
      }
    }
    pos_ += size;
    addPicture(std::move(picture));
  }

  // A picture starts on a line of its own: text before it prints first.
  void addPicture(printer::Picture picture) {
    if (lineLength_ > 0) addRow(lineRow(Row::Kind::text));
    Row row = plainRow(Row::Kind::picture, picture.height);
    row.align = modes_.align;
    row.picture = std::move(picture);
    addRow(std::move(row));
  }

  bool available(std::size_t count) const { return bytes_.size() - pos_ >= count; }

  // Whether a command of `count` bytes is all there; if the data ends first, its rest becomes an
  // unknown row, or waits for more when more may come.
  bool complete(std::size_t count) {
    if (available(count)) return true;
    if (last_) {
      unknown(bytes_.size() - pos_);
    } else {
      waiting_ = true;
    }
    return false;
  }

  void unknown(std::size_t count) {
    Row row = plainRow(Row::Kind::unknown, kAnnotationDots);
    if (draw_) row.bytes = bytes_.substr(pos_, count);
    addRow(std::move(row));
    pos_ += count;
  }

  // A character goes to the line; one that does not fit prints the line first, as the printer
  // does.
  void addCharacter(unsigned char b) {
    const int width = printer::kDotsPerCharacter * modes_.widthScale;
    if (lineLength_ > 0 && lineWidth_ + width > receipt_.widthDots) printLine(1);
    if (lineLength_ == 0) lineAlign_ = modes_.align;  // alignment counts at the start of a line
    if (draw_) {
      line_.push_back({printedCharacter(modes_.table, b), modes_.bold, modes_.widthScale,
                       modes_.heightScale, modes_.underline, modes_.reverse});
    }
    ++lineLength_;
    lineWidth_ += width;
    lineTallest_ = std::max(lineTallest_, modes_.heightScale);
  }

  // ESC d and a full line: the line, if any, takes the first of `lines` line feeds.
  void printLine(int lines) {
    int feeds = lines;
    if (lineLength_ > 0) {
      addRow(lineRow(Row::Kind::text));
      feeds = std::max(0, lines - 1);
    }
    if (feeds > 0) addRow(plainRow(Row::Kind::feed, feeds * printer::kLineSpacingDots));
  }

  void cut(int feedDots) {
    if (lineLength_ > 0) addRow(lineRow(Row::Kind::text));
    if (feedDots > 0) addRow(plainRow(Row::Kind::feed, feedDots));
    addRow(plainRow(Row::Kind::cut, kCutDots));
  }

  Row lineRow(Row::Kind kind) {
    Row row =
        plainRow(kind, std::max(printer::kLineSpacingDots, lineTallest_ * printer::kGlyphHeight));
    row.align = lineAlign_;
    row.characters = std::move(line_);
    clearLine();
    return row;
  }

  void clearLine() {
    line_.clear();
    lineLength_ = 0;
    lineWidth_ = 0;
    lineTallest_ = 1;
  }

  void addRow(Row row) {
    if (full_) return;
    if (receipt_.heightDots + row.dots > kMaxHeightDots) {
      if (draw_) receipt_.rows.push_back(plainRow(Row::Kind::notDrawn, kAnnotationDots));
      receipt_.heightDots += kAnnotationDots;
      full_ = true;
      clearLine();
      return;
    }
    receipt_.heightDots += row.dots;
    if (draw_) receipt_.rows.push_back(std::move(row));
  }

  const bool draw_;
  std::string_view bytes_;
  bool last_ = false;
  bool waiting_ = false;
  std::size_t pos_ = 0;
  Modes modes_;
  std::vector<PrintedCharacter> line_;  // drawn only
  int lineLength_ = 0;                  // characters on the line
  int lineWidth_ = 0;
  int lineTallest_ = 1;  // height scale
  Align lineAlign_ = Align::left;
  PrintedReceipt receipt_;
  bool full_ = false;
};

}  // namespace

PrintedReceipt readEscPos(std::string_view bytes, int widthDots) {
  Reader reader(widthDots, true);
  reader.readOn(bytes, true);
  return std::move(reader.receipt());
}

struct PaperLength::Impl {
  Reader reader;
};

PaperLength::PaperLength(int widthDots) : impl_(new Impl{Reader(widthDots, false)}) {}
PaperLength::~PaperLength() = default;

void PaperLength::readOn(std::string_view stream) {
  impl_->reader.readOn(stream, false);
}

void PaperLength::end(std::string_view stream) {
  impl_->reader.readOn(stream, true);
}

int PaperLength::dots() const {
  return impl_->reader.dots();
}

bool PaperLength::fits() const {
  return !impl_->reader.full();
}

std::vector<std::string> textLines(const PrintedReceipt& receipt) {
  std::vector<std::string> lines;
  for (const auto& row : receipt.rows) {
    if (row.kind != Row::Kind::text) continue;
    std::string line;
    for (const auto& c : row.characters) appendUtf8(line, c.character ? c.character : U'\uFFFD');
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace dravok::preview
