#pragma once
// What became of one job (a receipt or a drawer pulse) sent to a printer, for its reply.

#include <optional>
#include <string>

#include "agent/print/printer_status.h"

namespace dravok::print {

struct PrintReport {
  // 200 printed; 503 refused before anything reached the printer; 500 sent but not printed, or
  // perhaps not whole.
  unsigned httpStatus = 200;
  // The Turkish error, or with 200 a warning that goes with the receipt (paper near its end).
  std::string message;
  // What the printer or the spooler said of itself, when it said anything.
  std::optional<PrinterStatus> status;
  // The failure's own text for the log, when the message puts words of the reply before it.
  std::string failure{};

  bool printed() const { return httpStatus == 200; }
  const std::string& cause() const { return failure.empty() ? message : failure; }
};

}  // namespace dravok::print
