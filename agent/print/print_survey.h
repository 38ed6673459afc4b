#pragma once
// How every printer was when last asked, kept for monitoring, which must never wait for a
// device: the spooler's queues and the printers reached directly are asked in the background
// (every 30 s; a printer busy with a job is not asked, its job tells), and read from here.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/print/link/direct_printers.h"
#include "agent/print/link/spooler.h"
#include "common/clock.h"

namespace dravok::print {

struct SurveyedPrinter {
  std::string name;
  std::string kind;  // "spooler", "network" or "serial"
  printer::PrinterStatus status = printer::PrinterStatus::unknown;
  printer::DrawerState drawer = printer::DrawerState::unknown;
  std::optional<Clock::TimePoint> at;  // when it told; none while it never has
};

inline constexpr std::chrono::seconds kSurveyEvery{30};

class PrinterSurvey {
 public:
  PrinterSurvey(link::Spooler& spooler, link::DirectPrinters& direct, Clock& clock = systemClock());

  // Asks now: the spooler's queues and their states, and every printer reached directly that no
  // job holds.
  void refresh();
  // As last asked, queues first; a printer reached directly as it last told, a job's answers
  // included.
  std::vector<SurveyedPrinter> printers();
  // A printer's name as monitoring labels it: the name a known printer has, else "other", so
  // that no name a caller sends becomes a label.
  std::string label(const std::string& name);

 private:
  link::Spooler& spooler_;
  link::DirectPrinters& direct_;
  Clock& clock_;
  std::mutex mutex_;
  std::vector<SurveyedPrinter> queues_;
};

}  // namespace dravok::print
