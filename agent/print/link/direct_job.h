#pragma once
// One job on one link to a printer reached directly, whichever way (TCP or a serial port): the
// printer asked how it is (DLE EOT 1, 2 and 4 in one write), the bytes sent when it can print
// them, with a question at a command's end every so often to follow how far the printer has
// taken them, and the printer asked again at the end. Every answer is matched to its question
// (StatusAnswers), and the waits follow the printer's progress: a slow printer that goes on
// taking its receipt is never called broken.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/print/link/print_report.h"
#include "agent/print/link/printer_link.h"
#include "agent/printer/printer_status.h"
#include "common/clock.h"

namespace dravok::print::link {

struct DirectTimes {
  std::chrono::milliseconds connect{3000};  // a job's link: a connection, or a port opened
  // The list's: every printer is asked at once, so the list answers within about a second.
  std::chrono::milliseconds listConnect{800};
  std::chrono::milliseconds answer{500};  // each status answer before the receipt
  // While the printer still has bytes of the job to take or answers to give: the longest it
  // may go without taking a byte or giving an answer.
  std::chrono::milliseconds stall{5000};
  std::chrono::milliseconds write{10000};  // the longest a write may go without a byte taken
  // The longest a job waits for the jobs before it on the same printer.
  std::chrono::milliseconds turn{15000};
};

// A job's bytes, and the offsets between their commands where a status question may go (in
// ascending order; none for a job too short to need one).
struct JobBytes {
  std::string_view bytes;
  std::span<const std::size_t> breaks{};
  // Called right before the first byte goes to the printer; an error keeps every byte back,
  // and the job ends refused with its text (a journal that cannot note the print).
  std::function<Status()> beforeFirstByte = {};
};

// A question goes at the first break at least this many bytes after the last one.
inline constexpr std::size_t kProgressEvery = 256;

struct DirectJobOutcome {
  PrintReport report;
  // The printer's status as it last told it on this link; nothing when it told none.
  std::optional<printer::PrinterStatus> told;
  // Its last answer to DLE EOT 1 with it, which also carries the drawer connector's pin.
  std::optional<std::uint8_t> printerAnswer = {};
};

// What a printer told of itself when asked alone.
struct StatusLook {
  printer::PrinterStatus status;
  std::uint8_t printerAnswer;  // its answer to DLE EOT 1
};

// The job to the printer `name` on a link already open. Waits are measured on `clock`; the
// link's own waits are real time in the agent and the clock's in the tests.
DirectJobOutcome runDirectJob(PrinterLink& link, Clock& clock, const DirectTimes& times,
                              const JobBytes& job, const std::string& name);

// The printer's status alone, each answer waited for at most `each`: nothing when it answers
// nothing in time.
std::optional<StatusLook> askStatus(PrinterLink& link, Clock& clock,
                                    std::chrono::milliseconds each);

}  // namespace dravok::print::link
