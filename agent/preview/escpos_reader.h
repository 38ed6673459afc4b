#pragma once
// What a thermal receipt printer makes of an ESC/POS byte stream, row by row down the paper:
// the commands the agent's receipts use (ESC @, ESC p, ESC t, ESC a, ESC E, ESC -, GS !, GS B,
// LF, ESC d, GS V; QR codes by GS ( k, barcodes by GS k with GS h, GS w, GS H and GS f, raster
// images by GS v 0). Every other command and control byte becomes a row of its own, so nothing
// in the stream goes unseen.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agent/printer/geometry.h"
#include "agent/printer/picture.h"

namespace dravok::preview {

// Longer receipts are drawn to this length (about 2 m of paper) and marked as cut short.
inline constexpr int kMaxHeightDots = 16384;

enum class Align { left, centre, right };

struct PrintedCharacter {
  char32_t character = 0;  // 0: a byte the selected table holds nothing for
  bool bold = false;
  int widthScale = 1;  // 1 to 8, GS !
  int heightScale = 1;
  int underline = 0;     // 0, or its thickness in dots (ESC -)
  bool reverse = false;  // white on black (GS B)
};

struct Row {
  enum class Kind {
    text,       // one printed line
    feed,       // blank paper
    cut,        // the paper is cut here
    drawer,     // a drawer pulse
    unknown,    // a command or control byte the printer model does not know, or one the end of
                // the data cut short
    unprinted,  // text that ESC @ or the end of the data left in the printer's buffer
    notDrawn,   // the receipt goes on beyond kMaxHeightDots
    picture,    // a QR code, a barcode or a raster image
  };
  Kind kind = Kind::feed;
  int dots = 0;  // paper length of the row
  Align align = Align::left;
  std::vector<PrintedCharacter> characters;  // text and unprinted
  std::string bytes;                         // unknown: the bytes of the command
  printer::Picture picture;                  // picture
};

struct PrintedReceipt {
  int widthDots = 0;
  int heightDots = 0;  // the sum of the rows' dots
  std::vector<Row> rows;
};

// The rows of `bytes` on paper `widthDots` wide (576 for 48 characters); never fails.
PrintedReceipt readEscPos(std::string_view bytes, int widthDots);

// The paper length of a stream as readEscPos lays it out, read on while the stream is written, so
// that a receipt can be stopped where its preview would stop. Nothing is drawn: a raster image is
// skipped over and a code is only sized.
class PaperLength {
 public:
  explicit PaperLength(int widthDots);
  ~PaperLength();
  PaperLength(const PaperLength&) = delete;
  PaperLength& operator=(const PaperLength&) = delete;

  // Reads on in `stream`, the whole stream written so far (the bytes read before first); a
  // command that is not all there yet waits for the bytes after it.
  void readOn(std::string_view stream);
  // `stream` is all there is: what its end cut short counts as readEscPos counts it.
  void end(std::string_view stream);

  int dots() const;
  // Whether readEscPos draws all of it: false from the first row past kMaxHeightDots.
  bool fits() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The printed lines as UTF-8, one per text row; a character the table lacks reads as U+FFFD.
std::vector<std::string> textLines(const PrintedReceipt& receipt);

}  // namespace dravok::preview
