#pragma once
// The receipt printers the settings name by their network address, reached straight over TCP:
// each asked how it is before a job and after it (DLE EOT), one job at a time per printer, one
// connection per job, and nothing reached but the configured addresses.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config.h"
#include "agent/print/network_address.h"
#include "agent/print/print_report.h"
#include "agent/print/printer_link.h"
#include "agent/print/printer_status.h"
#include "common/turn_lock.h"

namespace dravok::print {

struct NetworkPrinter {
  std::string name;  // as the web application prints to it
  NetworkAddress address;
};

struct NetworkTimes {
  std::chrono::milliseconds connect{3000};  // a job's connection
  // The list's: every printer is asked at once, so the list answers within about a second.
  std::chrono::milliseconds listConnect{800};
  std::chrono::milliseconds answer{500};  // each status answer
  // The first answer after a receipt: a printer still taking the receipt in may be slow to it.
  std::chrono::milliseconds answerAfter{2000};
  std::chrono::milliseconds write{10000};  // the job's bytes
};

class NetworkPrinters {
 public:
  NetworkPrinters(std::vector<NetworkPrinter> printers, PrinterConnector& connector,
                  NetworkTimes times = {});

  const std::vector<NetworkPrinter>& printers() const { return printers_; }
  // The printer of this name, letter case aside (as Windows names queues); null for none.
  const NetworkPrinter* find(const std::string& name) const;

  // One job: the printer asked how it is, the bytes sent when it can print them, and asked
  // again. Jobs to one printer take turns.
  PrintReport send(const NetworkPrinter& printer, std::string_view bytes);

  // Every printer's status now, in the order of printers(), all asked at once. A printer busy
  // with a job reports what it said last.
  std::vector<PrinterStatus> statuses();

 private:
  struct Turn {
    TurnLock lock;
    std::mutex lastMutex;
    PrinterStatus last = PrinterStatus::unknown;
  };
  Turn& turnOf(const NetworkPrinter& printer);
  void remember(Turn& turn, PrinterStatus status);
  PrinterStatus statusNow(const NetworkPrinter& printer, Turn& turn);

  std::vector<NetworkPrinter> printers_;
  std::vector<std::unique_ptr<Turn>> turns_;  // one per printer, in the same order
  PrinterConnector& connector_;
  NetworkTimes times_;
};

// The settings' network printers whose addresses read, the others skipped and each told to
// `skipped`; of two with one name (letter case aside) the first is kept.
std::vector<NetworkPrinter> networkPrintersOf(
    const std::vector<core::NetworkPrinterSetting>& settings,
    const std::function<void(std::string_view)>& skipped);

// The printer's status from its answers to DLE EOT 1, 2 and 4, each waited for at most its
// limit (the first's `first`): nothing when it does not answer the first in time or answers
// with a byte that is no status (many cheap printers never answer). A request left unanswered
// ends the asking, so that a late answer is never taken for the next one's.
std::optional<PrinterStatus> askStatus(PrinterLink& link, std::chrono::milliseconds first,
                                       std::chrono::milliseconds each);

}  // namespace dravok::print
