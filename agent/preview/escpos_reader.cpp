#include "agent/preview/escpos_reader.h"

#include <algorithm>

#include "agent/preview/code_pages.h"
#include "agent/preview/font.h"
#include "common/text/utf.h"

namespace dravok::preview {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kLf = 0x0A;
constexpr int kAnnotationDots = kLineSpacingDots;
constexpr int kCutDots = 16;

// The printer's state, as ESC @ leaves it.
struct Modes {
  const UpperHalf* table = &kPc437;
  Align align = Align::left;
  bool bold = false;
  int widthScale = 1;
  int heightScale = 1;
};

Row plainRow(Row::Kind kind, int dots) {
  Row row;
  row.kind = kind;
  row.dots = dots;
  return row;
}

class Reader {
 public:
  Reader(std::string_view bytes, int widthDots) : bytes_(bytes) { receipt_.widthDots = widthDots; }

  PrintedReceipt read() {
    while (pos_ < bytes_.size() && !full_) step();
    if (!line_.empty()) addRow(lineRow(Row::Kind::unprinted));
    return std::move(receipt_);
  }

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
    addCharacter(printedCharacter(modes_.table, static_cast<unsigned char>(b)));
  }

  void escape() {
    if (!complete(2)) return;
    const unsigned char n = available(3) ? static_cast<unsigned char>(bytes_[pos_ + 2]) : 0;
    switch (bytes_[pos_ + 1]) {
      case '@':
        pos_ += 2;
        if (!line_.empty()) addRow(lineRow(Row::Kind::unprinted));
        line_.clear();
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

  bool available(std::size_t count) const { return bytes_.size() - pos_ >= count; }

  // Whether a command of `count` bytes is all there; if the data ends first, its rest becomes an
  // unknown row.
  bool complete(std::size_t count) {
    if (available(count)) return true;
    unknown(bytes_.size() - pos_);
    return false;
  }

  void unknown(std::size_t count) {
    Row row = plainRow(Row::Kind::unknown, kAnnotationDots);
    row.bytes = bytes_.substr(pos_, count);
    addRow(std::move(row));
    pos_ += count;
  }

  // A character goes to the line; one that does not fit prints the line first, as the printer
  // does.
  void addCharacter(char32_t c) {
    const PrintedCharacter pc{c, modes_.bold, modes_.widthScale, modes_.heightScale};
    const int width = kDotsPerCharacter * pc.widthScale;
    if (!line_.empty() && lineWidth_ + width > receipt_.widthDots) printLine(1);
    if (line_.empty()) lineAlign_ = modes_.align;  // alignment counts at the start of a line
    line_.push_back(pc);
    lineWidth_ += width;
  }

  // ESC d and a full line: the line, if any, takes the first of `lines` line feeds.
  void printLine(int lines) {
    int feeds = lines;
    if (!line_.empty()) {
      addRow(lineRow(Row::Kind::text));
      feeds = std::max(0, lines - 1);
    }
    if (feeds > 0) addRow(plainRow(Row::Kind::feed, feeds * kLineSpacingDots));
  }

  void cut(int feedDots) {
    if (!line_.empty()) addRow(lineRow(Row::Kind::text));
    if (feedDots > 0) addRow(plainRow(Row::Kind::feed, feedDots));
    addRow(plainRow(Row::Kind::cut, kCutDots));
  }

  Row lineRow(Row::Kind kind) {
    int tallest = 1;
    for (const auto& c : line_) tallest = std::max(tallest, c.heightScale);
    Row row = plainRow(kind, std::max(kLineSpacingDots, tallest * kGlyphHeight));
    row.align = lineAlign_;
    row.characters = std::move(line_);
    line_.clear();
    lineWidth_ = 0;
    return row;
  }

  void addRow(Row row) {
    if (full_) return;
    if (receipt_.heightDots + row.dots > kMaxHeightDots) {
      receipt_.rows.push_back(plainRow(Row::Kind::notDrawn, kAnnotationDots));
      receipt_.heightDots += kAnnotationDots;
      full_ = true;
      line_.clear();
      return;
    }
    receipt_.heightDots += row.dots;
    receipt_.rows.push_back(std::move(row));
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  Modes modes_;
  std::vector<PrintedCharacter> line_;
  int lineWidth_ = 0;
  Align lineAlign_ = Align::left;
  PrintedReceipt receipt_;
  bool full_ = false;
};

}  // namespace

PrintedReceipt readEscPos(std::string_view bytes, int widthDots) {
  return Reader(bytes, widthDots).read();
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
