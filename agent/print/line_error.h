#pragma once
// Why a receipt line's QR code, barcode or picture was not made.

#include <string>

namespace dravok::print {

struct LineError {
  enum class Kind {
    invalid,  // the line is at fault: a problem the refusal names
    busy,     // its picture found no room among the pictures being decoded in time; the same
              // receipt may be sent again in a moment
  };
  Kind kind = Kind::invalid;
  std::string message;  // Turkish
};

}  // namespace dravok::print
