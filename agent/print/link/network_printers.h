#pragma once
// The receipt printers the settings name by their network address, reached straight over TCP:
// each asked how it is before a job and after it (DLE EOT), one job at a time per printer, one
// connection per job, and nothing reached but the configured addresses.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config.h"
#include "agent/print/link/network_address.h"
#include "agent/print/link/network_job.h"
#include "agent/print/link/print_report.h"
#include "agent/print/link/printer_link.h"
#include "agent/printer/printer_status.h"
#include "common/clock.h"
#include "common/turn_lock.h"

namespace dravok::print::link {

struct NetworkPrinter {
  std::string name;  // as the web application prints to it
  NetworkAddress address;
};

// Jobs that may wait for one printer behind the one it prints: a job beyond them is refused at
// once, so that one slow printer holds few of the workers every route shares.
inline constexpr std::size_t kMostWaitingJobs = 4;

class NetworkPrinters {
 public:
  NetworkPrinters(std::vector<NetworkPrinter> printers, PrinterConnector& connector,
                  NetworkTimes times = {}, Clock& clock = systemClock());

  const std::vector<NetworkPrinter>& printers() const { return printers_; }
  // The printer of this name, letter case aside (as Windows names queues); null for none.
  const NetworkPrinter* find(const std::string& name) const;

  // One job: the printer asked how it is, the bytes sent when it can print them, and asked
  // again. Jobs to one printer (one address, whatever the names) take turns; a job that cannot
  // have its turn within times.turn, or finds kMostWaitingJobs waiting, is refused with 503.
  PrintReport send(const NetworkPrinter& printer, const JobBytes& job);

  // The printer's status now, asked over a connection of its own (what it said last while a
  // job holds it).
  printer::PrinterStatus statusOf(const NetworkPrinter& printer);

  // The jobs at the printer now: the one it prints and those waiting for it.
  std::size_t jobsAt(const NetworkPrinter& printer);

  // Every printer's status now, in the order of printers(), all asked at once. A printer busy
  // with a job reports what it said last.
  std::vector<printer::PrinterStatus> statuses();

 private:
  struct Turn {
    TurnLock lock;
    std::mutex mutex;  // guards the two below
    std::size_t waiting = 0;
    printer::PrinterStatus last = printer::PrinterStatus::unknown;
  };
  Turn& turnOf(const NetworkPrinter& printer);
  void remember(Turn& turn, printer::PrinterStatus status);
  printer::PrinterStatus statusNow(const NetworkPrinter& printer, Turn& turn);

  std::vector<NetworkPrinter> printers_;
  std::vector<std::shared_ptr<Turn>> turns_;  // one per printer, in the same order; shared by
                                              // the names of one address
  PrinterConnector& connector_;
  NetworkTimes times_;
  Clock& clock_;
};

// The settings' network printers whose addresses read, the others skipped and each told to
// `skipped`; of two with one name (letter case aside) the first is kept.
std::vector<NetworkPrinter> networkPrintersOf(
    const std::vector<core::NetworkPrinterSetting>& settings,
    const std::function<void(std::string_view)>& skipped);

}  // namespace dravok::print::link
