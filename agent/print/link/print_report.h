#pragma once
// What became of one job (a receipt or a drawer pulse) sent to a printer, for its reply.

#include <optional>
#include <string>

#include "agent/printer/printer_status.h"

namespace dravok::print::link {

enum class JobOutcome {
  printed,  // the printer took it and said nothing against it (or tells nothing of itself)
  refused,  // nothing was sent: the printer cannot print now, or could not be reached
  busy,     // nothing was sent: jobs enough wait for that printer already
  failed,   // sent, but not printed, or perhaps not whole
  untold,   // sent whole, and the printer then said nothing of how it came out
};

// "printed", "refused", "busy", "failed" or "untold", as monitoring counts it.
inline const char* outcomeName(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::printed:
      return "printed";
    case JobOutcome::refused:
      return "refused";
    case JobOutcome::busy:
      return "busy";
    case JobOutcome::failed:
      return "failed";
    case JobOutcome::untold:
      break;
  }
  return "untold";
}

struct PrintReport {
  JobOutcome outcome = JobOutcome::printed;
  // The Turkish error, or with 200 a warning that goes with the receipt (paper near its end).
  std::string message;
  // What the printer or the spooler said of itself, when it said anything.
  std::optional<printer::PrinterStatus> status;
  // The failure's own text for the log, when the message puts words of the reply before it.
  std::string failure{};

  bool printed() const { return outcome == JobOutcome::printed; }
  const std::string& cause() const { return failure.empty() ? message : failure; }
};

}  // namespace dravok::print::link
