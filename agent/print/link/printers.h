#pragma once
// Printer queues and raw documents through the spooler seam.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agent/print/link/print_report.h"
#include "agent/print/link/spooler.h"
#include "agent/printer/drawer_state.h"
#include "agent/printer/printer_status.h"
#include "common/clock.h"
#include "common/json/json_codec.h"
#include "common/result.h"

namespace dravok::print::link {

struct PrinterInfo {
  std::string name;        // the queue name, usable as a job's printer
  bool isDefault = false;  // the user's default printer
  std::string kind;        // "spooler", or kindName() of a printer reached directly
  std::string place;       // where a printer reached directly is; "" for a queue
  std::string status;      // statusName(state), as the reply writes it
  printer::PrinterStatus state = printer::PrinterStatus::unknown;
  std::string drawer = "unknown";  // drawerName(drawerState), as the reply writes it
  printer::DrawerState drawerState = printer::DrawerState::unknown;

  void setState(printer::PrinterStatus s) {
    state = s;
    status = std::string(printer::statusName(s));
  }
  void setDrawer(printer::DrawerState d) {
    drawerState = d;
    drawer = std::string(printer::drawerName(d));
  }
};

// The queues in the spooler's order, the user's default marked; an empty list is a success. The
// error is the second enumeration's Windows error, without a prefix.
Result<std::vector<PrinterInfo>> listPrinters(Spooler& spooler);

// The default printer's name, "" when there is none or it cannot be read.
std::string defaultPrinter(Spooler& spooler);

// Whether the spooler lists a queue of this name (letter case aside, as Windows names queues).
// Only such a queue is opened: a name that is a UNC path or an address is no queue here, and
// opening it would make the spooler reach out to another computer.
bool knownQueue(Spooler& spooler, const std::string& printer);
// The error of a name that is no queue: the one OpenPrinterW gives for it.
Error noSuchQueue();

// The queue's own state (GetPrinterW level 2); unknown when it cannot be read.
printer::PrinterStatus queueStatus(Spooler& spooler, const std::string& printer);

// Sends `bytes` to the queue as one RAW document named `docName`, and answers the spooler's
// number for the job. Success means the spooler accepted every byte. Every handle and started
// document or page is released on every path, in the reverse order of acquisition.
Result<std::uint32_t> rawPrint(Spooler& spooler, const std::string& printer,
                               const std::string& docName, std::string_view bytes);

// How long a job is followed after the spooler took it, and how often it is asked.
inline constexpr std::chrono::milliseconds kJobFollowTime{3000};
inline constexpr std::chrono::milliseconds kJobFollowStep{100};

// Follows a job the spooler took until it leaves the queue, fails, or `limit` passes: the
// spooler's error, paper out, offline or deletion of the job is reported as a failure; a job
// that left the queue, or still waits in it when the time is up, counts as printed.
PrintReport followJob(Spooler& spooler, Clock& clock, const std::string& printer, std::uint32_t job,
                      std::chrono::milliseconds limit = kJobFollowTime);

}  // namespace dravok::print::link

template <>
struct dravok::JsonRecord<dravok::print::link::PrinterInfo> {
  static constexpr auto fields =
      std::make_tuple(jsonField("name", &print::link::PrinterInfo::name),
                      jsonField("default", &print::link::PrinterInfo::isDefault),
                      jsonField("kind", &print::link::PrinterInfo::kind),
                      jsonField("status", &print::link::PrinterInfo::status),
                      jsonField("drawer", &print::link::PrinterInfo::drawer));
};
