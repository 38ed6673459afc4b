#pragma once
// One scale transaction: open the port, prompt the scale in its protocol, read for a window,
// close, and parse what came.

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "agent/scale/scale_config.h"
#include "agent/scale/scale_result.h"
#include "agent/serial/line_settings.h"
#include "agent/serial/serial_port.h"
#include "agent/serial/serial_ports.h"

namespace dravok::scale {

// The bytes that prompt a scale of this protocol (the name exact, with case); nothing for a name
// the table lacks, which then sends nothing. "enq" and "ozel" are handled by the reader.
std::optional<std::string> scaleCommand(std::string_view type);

inline constexpr std::int64_t kDefaultTimeoutMs = 450;

// Whether a read has what a full window would give: a prompted scale's reply ends with a line
// terminator (CR, LF or ETX) and reads as a weight; a streaming scale has sent two whole lines
// in a row with the same weight and stability (the first line counts only when it is known to
// be whole, else it may be cut).
bool wholeReply(std::string_view data, std::int64_t decimals);
bool steadyStream(std::string_view data, std::int64_t decimals, bool firstIsWhole);

// A reply's last byte: CR, LF or ETX.
bool isTerminator(char c);

// Three character times at the line's speed (4 ms at 9600 baud), and never less than 2 ms: a
// pause that long ends a reply, whose bytes a scale sends one after the other.
std::chrono::milliseconds quietGap(const ScaleConfig& settings);

// How long a streaming scale must be silent for the line after it to be known whole: 20 ms,
// or four character times on a slower line. A scale sends each line without a pause, but a
// USB serial adapter hands the bytes over in bursts, so this is longer than the quiet gap.
std::chrono::milliseconds streamSilence(const ScaleConfig& settings);

inline constexpr std::string_view kNoDataMessage =
    "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.";

// Missing or unsupported line settings (serial::withLineDefaults) and windows replaced by the
// defaults.
ScaleConfig withScaleDefaults(ScaleConfig settings);

// The line settings of a scale request.
serial::LineSettings lineOf(const ScaleConfig& settings);

// The request's port opened with its line settings.
Result<serial::SerialPort> openScalePort(serial::SerialPorts& ports, const ScaleConfig& settings,
                                         Clock& clock);

// The user's command text as bytes: \n, \r and \xHH are escapes; everything else is itself.
std::string unescape(std::string_view text);

// One reading on a port already open with `settings` (defaults applied): the prompt in the
// scale's protocol and its reply, or a streaming scale heard until two lines agree. It ends
// early, with whatever it has, once `stop` is set.
ScaleResult transact(serial::SerialPort& port, const ScaleConfig& settings,
                     const std::atomic<bool>* stop = nullptr);

// The till's scale reads: one whole transaction at a time, so at most one serial port is open at
// once. The agent has one, made where its serial ports are.
class ScaleReader {
 public:
  explicit ScaleReader(serial::SerialPorts& ports, Clock& clock = systemClock())
      : ports_(ports), clock_(clock) {}
  ScaleReader(const ScaleReader&) = delete;
  ScaleReader& operator=(const ScaleReader&) = delete;

  // Every failure is a result with OK false and a Turkish message.
  ScaleResult read(const ScaleConfig& settings);
  serial::SerialPorts& ports() { return ports_; }
  // Whether a transaction is under way at this moment.
  bool busy();

 private:
  serial::SerialPorts& ports_;
  Clock& clock_;
  std::mutex lock_;
};

}  // namespace dravok::scale
