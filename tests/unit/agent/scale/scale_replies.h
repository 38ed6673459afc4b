/*
 * Rows of expected parser results: a raw reply and a decimals setting go in, and a success flag, a
 * weight, a stability flag and an error text come out. The strings and message texts defined first
 * are the pieces the rows are built from. A successful row has an empty error, and a failed one
 * has weight 0 and stable false. A change to the parser that alters a row's outcome changes what
 * callers of the scale see.
 */
#pragma once
// The table of scale replies and what the parser makes of each: the parser's own test, and the
// reads that end as soon as a reply is whole, are held to it.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "agent/scale/scale_parser.h"

namespace dravok::scale::testing {

// These are std::string objects so that rows can join them with +. They must stay above kReplies,
// whose initialisation reads them.
inline const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n";

struct ParseCase {
  std::string reply;
  // Applies to digits without a separator: 0012345 with 3 gives 12.345, while 12,5 with 2 stays
  // 12.5. A negative count leaves 1234 as it is.
  std::int64_t decimals;
  bool ok;
  // Kilograms rounded to three places, halves away from zero: 12.345 g is 0.012345 kg and gives
  // 0.012, and -1.2345 gives -1.235.
  double weight;
  bool stable;
  std::string error;  // exact message when not OK
};

// Lives in the namespace of ParseCase so that argument-dependent lookup finds it when a row is
// printed.
inline std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << printable(c.reply) << " decimals " << c.decimals;
}

inline const std::string kOverload = "Terazi aşırı yük gösteriyor.";
// A prefix: the reply's readable text follows it, so NET ends the message, and a bare STX and ETX
// pair adds nothing.
inline const std::string kUnreadable = "Teraziden gelen veri okunamadı: ";

// Within a line the last number counts, so "123 4kg" is 4. The largest rows sit on both sides of
// the double limit, about 1.797e308: 1.7e305 kg is 1.7e308 g and passes, 1.8e305 kg would be
// 1.8e308 g and fails.
inline const std::vector<ParseCase> kReplies = {
    ParseCase{"ST,GS,+0001.234kg" + CR + LF, 0, true, 1.234, true, ""},
    ParseCase{"US,GS,+0001.234kg" + CR + LF, 0, true, 1.234, false, ""},
    ParseCase{"S D     12.345 g" + CR + LF, 0, true, 0.012, false, ""},
    ParseCase{"S S     12.345 g" + CR + LF, 0, true, 0.012, true, ""},
    ParseCase{"0012345" + CR + LF, 3, true, 12.345, true, ""},
    ParseCase{"12,5 kg" + CR + LF, 2, true, 12.5, true, ""},
    ParseCase{"12" + CR + LF, 400, true, 0, true, ""},
    ParseCase{"-0.500 lb" + CR + LF, 0, true, -0.227, true, ""},
    ParseCase{"1.2345 kg", 0, true, 1.235, true, ""},
    ParseCase{"-1.2345 kg", 0, true, -1.235, true, ""},
    ParseCase{"-0.000 kg", 0, true, -0.0, true, ""},
    ParseCase{"12.34 kg" + CR + LF + "12.3", 0, true, 12.34, true, ""},
    ParseCase{"12.3", 0, true, 12.3, true, ""},
    ParseCase{"ST" + CR + LF + "12.3", 0, true, 12.3, true, ""},
    ParseCase{STX + "+12.3 kg" + ETX, 0, true, 12.3, true, ""},
    ParseCase{"OL" + CR + LF, 0, false, 0, false, kOverload},
    ParseCase{"ST,GS,+1.234kg" + CR + LF + "OL" + CR + LF, 0, true, 1.234, true, ""},
    ParseCase{"HOLD 1.2 kg", 0, false, 0, false, kOverload},
    ParseCase{"TOL 2.5 LB", 0, true, 1.134, true, ""},
    ParseCase{STX + ETX, 0, false, 0, false, kUnreadable},
    ParseCase{"T 0.120 N 1.500 kg", 0, true, 1.5, true, ""},
    ParseCase{"123 4kg", 0, true, 4, true, ""},
    ParseCase{"4kg 123", 0, true, 123, true, ""},
    ParseCase{"1.234.567", 0, true, 1.234, true, ""},
    ParseCase{"12 gr", 0, true, 0.012, true, ""},
    // A stream cut mid-line by the end of the window: the last complete reading wins.
    ParseCase{"ST,GS,+0002.500kg" + CR + LF + "ST,GS,+0002.510kg" + CR + LF + "ST,GS,+00", 0, true,
              2.51, true, ""},
    ParseCase{"ST,GS,OVER" + CR + LF, 0, false, 0, false, kOverload},
    ParseCase{"?  1.000 kg" + CR + LF, 0, true, 1, false, ""},
    ParseCase{"MOTION 1,25kg" + CR + LF, 0, true, 1.25, false, ""},
    ParseCase{"SD,  0.750kg" + CR + LF, 0, true, 0.75, false, ""},
    ParseCase{"NET" + CR + LF, 0, false, 0, false, kUnreadable + "NET"},
    ParseCase{"   7 KG   " + CR + LF + CR + LF, 0, true, 7, true, ""},
    ParseCase{"+ 15 G" + CR + LF, 0, true, 0.015, true, ""},
    ParseCase{"1234", -2, true, 1234, true, ""},
    ParseCase{"1e400", 0, true, 400, true, ""},
    ParseCase{"0." + std::string(400, '0') + "1 kg", 0, true, 0, true, ""},
    ParseCase{std::string(310, '9') + " kg" + CR + LF, 0, false, 0, false,
              "Ağırlık okunamadı: " + std::string(310, '9') + " kg"},
    ParseCase{std::string("\x00\xff", 2) + "5" + CR, 0, true, 5, true, ""},
    // Weights near the largest double: the scaling to grams must not overflow into a success.
    ParseCase{"17" + std::string(304, '0') + " kg" + CR + LF, 0, true, 1.7e305, true, ""},
    ParseCase{"18" + std::string(304, '0') + " kg" + CR + LF, 0, false, 0, false,
              "Ağırlık okunamadı: 18" + std::string(304, '0') + " kg"},
    ParseCase{"-4" + std::string(305, '0') + " lb", 0, false, 0, false,
              "Ağırlık okunamadı: -4" + std::string(305, '0') + " lb"},
};

}  // namespace dravok::scale::testing
