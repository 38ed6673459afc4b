#pragma once
// The receipt request of the web application, as decoded from the body of /print and /drawer.

#include <cstdint>
#include <string>
#include <vector>

#include "common/json_codec.h"

namespace dravok {

struct Line {
  std::string T;   // UTF-8, may be empty
  std::string A;   // exactly "c" centres, exactly "r" aligns right, anything else left
  bool B = false;  // emphasised
  bool H = false;  // double width and height
};

struct PrintJob {
  std::string Printer;        // the spooler's queue name
  std::int64_t Width = 0;     // 32, 42 or 48 characters; anything else means 48
  std::int64_t Codepage = 0;  // ESC t number, also selects the text encoding
  bool Cut = false;
  bool Drawer = false;
  std::vector<Line> Lines;
  std::int64_t Copies = 0;  // 1 to 5; anything else means 1
};

}  // namespace dravok

template <>
struct dravok::json::Record<dravok::Line> {
  static constexpr auto fields = std::make_tuple(field("t", &Line::T), field("a", &Line::A),
                                                 field("b", &Line::B), field("h", &Line::H));
};

template <>
struct dravok::json::Record<dravok::PrintJob> {
  static constexpr auto fields =
      std::make_tuple(field("printer", &PrintJob::Printer), field("width", &PrintJob::Width),
                      field("codepage", &PrintJob::Codepage), field("cut", &PrintJob::Cut),
                      field("drawer", &PrintJob::Drawer), field("lines", &PrintJob::Lines),
                      field("copies", &PrintJob::Copies));
};
