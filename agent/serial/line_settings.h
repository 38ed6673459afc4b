#pragma once
// The settings of a serial line as a scale request or a serial printer's entry gives them, and
// the defaults that stand in for what is missing or not supported.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::serial {

inline constexpr std::int64_t kDefaultBaud = 9600;

// How the device at the other end holds back what it is sent while it cannot take more: not at
// all, by lowering its DTR (our DSR), its RTS (our CTS), or by sending XOFF until XON.
enum class Flow { none, dtrDsr, rtsCts, xonXoff };

// The flow control of a settings text: "none" (or nothing), "dtr_dsr", "rts_cts", "xon_xoff";
// nothing for any other text.
std::optional<Flow> flowNamed(std::string_view name);

struct LineSettings {
  std::string port = {};  // as the port list names it, such as COM3
  std::int64_t baud = 0;
  std::int64_t bits = 0;
  std::string parity = {};  // "E" even, "O" odd, anything else none
  std::int64_t stop = 0;
  Flow flow = Flow::none;
};

// A speed of zero or less is 9600 baud, any size but 7 data bits is 8, and any stop bits but 2
// is one; the parity stays as given (anything but "E" and "O" is none when the port opens).
LineSettings withLineDefaults(LineSettings settings);

}  // namespace dravok::serial
