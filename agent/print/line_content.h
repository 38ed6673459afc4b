#pragma once
// What a receipt line holds beside its text: a QR code, a barcode or a picture, made and checked
// before anything of the receipt is sent.

#include <string>
#include <variant>

#include "agent/print/line_error.h"
#include "agent/print/print_job.h"
#include "agent/printer/codes.h"
#include "agent/printer/picture.h"
#include "common/result.h"

namespace dravok::print {

struct QrContent {
  printer::QrCode code;
  int moduleDots = 1;
};

struct BarcodeContent {
  printer::LinearCode code;
  int moduleDots = 2;
};

// Nothing but text, a QR code, a barcode, or a picture as the printer's dots.
using LineContent = std::variant<std::monostate, QrContent, BarcodeContent, printer::Picture>;

// The module size that makes a QR code of `size` modules 30 to 40 mm wide on 80 mm paper
// (576 dots) and as much narrower as narrower paper is: at most 320 dots there.
int qrModuleDots(int size, int paperDots);

// The line's content on paper `paperDots` wide, or why the printer could not print it (or its
// picture could not be decoded now).
Result<LineContent, LineError> lineContent(const Line& line, int paperDots);

}  // namespace dravok::print
