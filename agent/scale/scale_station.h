#pragma once
// The till's scale as its routes share it: one-off reads, and at most one live watch, which
// keeps its port open and answers reads of that port with its latest reading.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "agent/scale/scale_read.h"
#include "agent/scale/scale_watch.h"
#include "common/clock.h"

namespace dravok::scale {

// What the running watch shares with the reads of its port; guarded by the station's mutex.
struct WatchShare {
  std::string port;
  std::optional<ScaleResult> latest;
  bool ended = false;
};

// A request answered with an error instead: its HTTP status and Turkish message.
struct ScaleRefusal {
  unsigned status = 0;
  std::string message;
};

// The 409 of a read or watch that would need a port while a watch holds one.
std::string watchRunsMessage(const std::string& port);

// The name of the receipt printer the settings put on a serial port ("COM4", letter case
// aside), if any.
using PrinterAtPort = std::function<std::optional<std::string>(const std::string& port)>;

// The 409 of a read or watch of a receipt printer's port.
std::string printerPortMessage(const std::string& port, const std::string& printer);

// Who waits on another thread at a moment: reads of the watched port for the watch's first
// reading, watches for the reads under way to end.
struct StationWaits {
  int reads = 0;
  int watches = 0;
};

class ScaleStation {
 public:
  // A port `printerAt` names a printer for is never opened: a scale read there would send the
  // printer its prompt.
  explicit ScaleStation(serial::SerialPorts& ports, Clock& clock = systemClock(),
                        PrinterAtPort printerAt = {})
      : ports_(ports), clock_(clock), printerAt_(std::move(printerAt)), reader_(ports, clock) {}
  ScaleStation(const ScaleStation&) = delete;
  ScaleStation& operator=(const ScaleStation&) = delete;

  // A reading as "/scale/read" gives it. A receipt printer's port is refused with 409. While a
  // watch runs, one of its port is its latest reading (the first one waited for, within the
  // read's window); another port is refused.
  std::variant<ScaleResult, ScaleRefusal> read(const ScaleConfig& settings);
  // A watch of `settings.port` for `span`, its port open; refused with 409 for a receipt
  // printer's port and while another watch runs, and with 500 when the port cannot be opened.
  // Waits only for a read under way.
  std::variant<std::shared_ptr<ScaleWatch>, ScaleRefusal> watch(const ScaleConfig& settings,
                                                                std::chrono::seconds span);
  serial::SerialPorts& ports() { return ports_; }
  // The port a live watch holds now; none while none runs. Never waits: while the station is
  // busy (a watch opening its port), what it saw last.
  std::optional<std::string> watchedPort();
  // Whether a live watch holds its port now.
  bool watching();
  // Counted under the lock that the waits let go of only as they begin, so a count seen here is
  // a wait under way: what the threaded tests wait for before they let the other side go on.
  StationWaits waiting();

 private:
  friend class ScaleWatch;
  void publish(const std::shared_ptr<WatchShare>& share, const ScaleResult& reading);
  void watchEnded(const std::shared_ptr<WatchShare>& share);
  // The refusal of a receipt printer's port, if it is one.
  std::optional<ScaleRefusal> printersPort(const std::string& port) const;

  serial::SerialPorts& ports_;
  Clock& clock_;
  PrinterAtPort printerAt_;
  ScaleReader reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int readsUnderWay_ = 0;
  StationWaits waits_;
  std::shared_ptr<WatchShare> watch_;  // the running watch's, or none
  std::mutex seenMutex_;               // guards lastWatched_
  std::optional<std::string> lastWatched_;
};

}  // namespace dravok::scale
