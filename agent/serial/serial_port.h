#pragma once
// One open serial port, owned by the scale transaction or the printer's job that opened it, and
// the list of the system's serial ports.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/serial/line_settings.h"
#include "agent/serial/serial_ports.h"
#include "common/clock.h"
#include "common/result.h"
#include "common/system/unique_handle.h"

namespace dravok::serial {

// A serial handle, closed through the seam it came from.
struct SerialHandleTraits {
  using Handle = SerialHandle;
  static Handle invalid() noexcept { return -1; }
  void close(Handle h) const noexcept { ports->close(h); }
  SerialPorts* ports = nullptr;
};

// Owned by the task that opened it; closed by close or, at the latest, when it goes away. A
// scale's transaction uses write and the reads of a window; a printer's job writeAll and
// readSome, each setting the time-outs it needs.
class SerialPort {
 public:
  // `byteTime`: how long one character takes on the line, whole milliseconds rounded up.
  SerialPort(SerialPorts& ports, SerialHandle handle, Clock& clock = systemClock(),
             std::uint32_t byteTime = 1)
      : ports_(&ports),
        clock_(&clock),
        byteTime_(byteTime),
        handle_(handle, SerialHandleTraits{&ports}) {}

  // One write of all the bytes under the time-outs the port has; how many went out is not
  // examined.
  Status write(std::string_view data);
  // All of the bytes, in pieces of at most kWritePiece, each given its time on the line and
  // `stall` more: an error when a write fails or a piece goes out not at all within that
  // (flow control holding the line for good, a device that takes nothing). A piece that went
  // out in part is progress, and the rest goes on.
  Status writeAll(std::string_view data, std::chrono::milliseconds stall);
  // What has arrived, at most `most` bytes (and at most kReadChunk): at once when anything has,
  // else what comes within `limit` ("" when nothing does; one read even with no limit). An error
  // when a read fails.
  Result<std::string> readSome(std::size_t most, std::chrono::milliseconds limit);
  // Everything that arrived within the span: stops early only at 4096 bytes (up to 4351 can
  // come back, the limit is checked before each read) or when a read fails. Never an error.
  std::string readFor(std::chrono::milliseconds span);
  // How much of a reply has arrived: not all of it; all of it unless more follows within the
  // quiet gap (a CR that an LF may follow); all of it for certain.
  enum class Whole { no, unlessMore, yes };
  // Reads as readFor does, but ends before the span once `judge` says that what has arrived is
  // whole, after `quiet` without a byte when it may go on. The port polls with time-outs of a
  // millisecond or two meanwhile, so the quiet is seen at once, and so is `stop` when it is set
  // (a live watch whose caller went away).
  std::string readUntil(std::chrono::milliseconds span, std::chrono::milliseconds quiet,
                        const std::function<Whole(std::string_view)>& judge,
                        const std::atomic<bool>* stop = nullptr);
  // The same with `complete` meaning whole unless more follows (whole for certain when `quiet`
  // is zero).
  std::string readUntil(std::chrono::milliseconds span, std::chrono::milliseconds quiet,
                        const std::function<bool(std::string_view)>& complete,
                        const std::atomic<bool>* stop = nullptr);
  // Drops whatever has arrived and not been read.
  void discardInput();
  void close() { handle_.reset(); }
  // The time on the port's clock.
  Clock::TimePoint now() const { return clock_->now(); }
  // Whether a read or a write has failed since the port was opened (the device went away, say):
  // what follows from this handle is not worth waiting for.
  bool failed() const { return failed_; }

 private:
  // The time-outs set, when they are not set already.
  void use(const CommTimeouts& timeouts);

  SerialPorts* ports_;
  Clock* clock_;
  std::uint32_t byteTime_;
  std::optional<CommTimeouts> current_;  // as last set by writeAll or readSome
  bool failed_ = false;
  UniqueHandle<SerialHandleTraits> handle_;
};

inline constexpr std::size_t kReadChunk = 256;
inline constexpr std::size_t kReadCap = 4096;
inline constexpr std::size_t kWritePiece = 256;

// Opens settings.port with these line settings (defaults already applied), its flow control
// (none unless it asks for one) and short read timeouts. Its waits are measured on `clock`.
Result<SerialPort> openSerial(SerialPorts& ports, const LineSettings& settings,
                              Clock& clock = systemClock());

// {"name": port name such as COM3, "device": the system's device behind it}.
using PortEntry = std::map<std::string, std::string>;

// The serial map's entries, shorter names first, equal lengths in byte order. A missing map is
// an empty list; this listing reports no error.
Result<std::vector<PortEntry>> listSerialPorts(SerialPorts& ports);

}  // namespace dravok::serial
