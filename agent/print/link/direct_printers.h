#pragma once
// The receipt printers the settings name by where they are, reached directly without the
// spooler: over TCP at their network address, or on their serial port. Whichever way, each is
// asked how it is before a job and after it (DLE EOT), one job at a time per printer, one link
// per job, and nothing reached but the configured places.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config.h"
#include "agent/print/link/direct_job.h"
#include "agent/print/link/network_address.h"
#include "agent/print/link/print_report.h"
#include "agent/print/link/printer_link.h"
#include "agent/printer/drawer_state.h"
#include "agent/printer/printer_status.h"
#include "agent/serial/line_settings.h"
#include "common/clock.h"
#include "common/turn_lock.h"

namespace dravok::print::link {

enum class PrinterKind { network, serial };

// "network" or "serial", as the printer list gives it.
std::string_view kindName(PrinterKind kind);
// "ağ yazıcısı" or "seri yazıcı", as the log and the status page say it.
std::string_view kindWords(PrinterKind kind);

struct DirectPrinter {
  std::string name;  // as the web application prints to it
  PrinterKind kind = PrinterKind::network;
  // Where it is, "host:port" or the serial port ("COM4"): names of one place (letter case aside)
  // are one printer.
  std::string place;
  std::shared_ptr<PrinterConnector> way;  // a link to it, one per job
  // How its drawer's switch reads when the drawer is open; nothing when the settings name no
  // sense it knows (its drawer is then never told).
  std::optional<printer::DrawerSense> drawerSense = printer::DrawerSense::openWhenHigh;
};

// How a printer reached directly was when it last told: its status, its drawer, and when.
struct PrinterLook {
  printer::PrinterStatus status = printer::PrinterStatus::unknown;
  printer::DrawerState drawer = printer::DrawerState::unknown;
  Clock::TimePoint at{};  // the epoch when it was never asked
};

// Jobs that may wait for one printer behind the one it prints: a job beyond them is refused at
// once, so that one slow printer holds few of the workers every route shares.
inline constexpr std::size_t kMostWaitingJobs = 4;

class DirectPrinters {
 public:
  explicit DirectPrinters(std::vector<DirectPrinter> printers, DirectTimes times = {},
                          Clock& clock = systemClock());

  const std::vector<DirectPrinter>& printers() const { return printers_; }
  // The printer of this name, letter case aside (as Windows names queues); null for none.
  const DirectPrinter* find(const std::string& name) const;
  // The serial printer on this port (such as "COM4"), letter case aside; null for none.
  const DirectPrinter* onSerialPort(std::string_view port) const;

  // One job: the printer asked how it is, the bytes sent when it can print them, and asked
  // again. Jobs to one printer (one place, whatever the names) take turns; a job that cannot
  // have its turn within times.turn, or finds kMostWaitingJobs waiting, is refused with 503.
  PrintReport send(const DirectPrinter& printer, const JobBytes& job);

  // The jobs at the printer now: the one it prints and those waiting for it.
  std::size_t jobsAt(const DirectPrinter& printer);

  // How the printer is now, asked on a link of its own within the list's limits (its turn
  // waited for at most times.listConnect): a printer busy with a job reports what it said last.
  PrinterLook lookNow(const DirectPrinter& printer);
  printer::PrinterStatus statusNow(const DirectPrinter& printer) { return lookNow(printer).status; }
  // How it was when it last told, without asking.
  PrinterLook lastLook(const DirectPrinter& printer);
  // Asked now only when no job holds it (a job's own answers tell then); never waits.
  PrinterLook lookIfIdle(const DirectPrinter& printer);
  // Every printer now, in the order of printers(), all asked at once.
  std::vector<PrinterLook> looks();
  std::vector<printer::PrinterStatus> statuses();

 private:
  struct Turn {
    TurnLock lock;
    std::mutex mutex;  // guards the two below
    std::size_t waiting = 0;
    // What it told last: its status, its answer to DLE EOT 1 (the drawer's pin), and when.
    printer::PrinterStatus status = printer::PrinterStatus::unknown;
    std::optional<std::uint8_t> printerAnswer;
    Clock::TimePoint at{};
  };
  Turn& turnOf(const DirectPrinter& printer);
  // Asked on a link of its own once its turn comes within turnWait; else as it last told.
  PrinterLook look(const DirectPrinter& printer, std::chrono::milliseconds turnWait);
  void remember(Turn& turn, printer::PrinterStatus status,
                std::optional<std::uint8_t> printerAnswer);

  std::vector<DirectPrinter> printers_;
  std::vector<std::shared_ptr<Turn>> turns_;  // one per printer, in the same order; shared by
                                              // the names of one place
  DirectTimes times_;
  Clock& clock_;
};

// How the settings' printers are reached: a way to a network address and a way to a serial
// port with its line settings (tcpWay and serialWay in the agent).
struct PrinterWays {
  std::function<std::shared_ptr<PrinterConnector>(const NetworkAddress&)> network = {};
  std::function<std::shared_ptr<PrinterConnector>(const serial::LineSettings&)> serial = {};
};

// The settings' printers whose places read, network printers first, the others skipped and each
// told to `skipped` with its kind; of two with one name (letter case aside) the first is kept.
// A serial printer's port must be a COM port's name (kept in upper case) and its flow control
// one the line knows; its line settings get the defaults the scale's do. A drawer sense that is
// neither "high" nor "low" leaves the printer printing with its drawer never told, and is told
// to `noted` (with what was written).
std::vector<DirectPrinter> directPrintersOf(
    const std::vector<core::NetworkPrinterSetting>& network,
    const std::vector<core::SerialPrinterSetting>& serial, const PrinterWays& ways,
    const std::function<void(PrinterKind, std::string_view)>& skipped,
    const std::function<void(PrinterKind, std::string_view)>& noted = {});

}  // namespace dravok::print::link
