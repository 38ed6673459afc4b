/*
 * Keeps the last known state of the printers, so that a reader gets it without asking a device. A
 * refresh rebuilds the queue list and then has the direct printers looked at; readers combine that
 * list with what direct_ remembers.
 */
#include "agent/print/print_survey.h"

#include "agent/print/link/printers.h"
#include "common/text/case_fold.h"

namespace dravok::print {

PrinterSurvey::PrinterSurvey(link::Spooler& spooler, link::DirectPrinters& direct, Clock& clock)
    : spooler_(spooler), direct_(direct), clock_(clock) {}

void PrinterSurvey::refresh() {
  std::vector<SurveyedPrinter> queues;
  // When the listing fails, the empty list still replaces the old one, so stale queues disappear.
  if (auto listed = link::listPrinters(spooler_)) {
    const auto at = clock_.now();
    for (const auto& queue : *listed) {
      // A printer reached directly of the same name is the one printed to.
      if (direct_.find(queue.name) != nullptr) continue;
      queues.push_back({queue.name, "spooler", link::queueStatus(spooler_, queue.name),
                        printer::DrawerState::unknown, at});
    }
  }
  {
    // Held for the swap alone: slow spooler calls above do not block readers.
    std::lock_guard lock(mutex_);
    queues_ = std::move(queues);
  }
  for (const auto& printer : direct_.printers()) (void)direct_.lookIfIdle(printer);
}

std::vector<SurveyedPrinter> PrinterSurvey::printers() {
  std::vector<SurveyedPrinter> out;
  {
    std::lock_guard lock(mutex_);
    out = queues_;
  }
  for (const auto& printer : direct_.printers()) {
    const link::PrinterLook look = direct_.lastLook(printer);
    SurveyedPrinter p{printer.name, std::string(link::kindName(printer.kind)), look.status,
                      look.drawer, std::nullopt};
    // A default time point means no look yet, so `at` stays empty.
    if (look.at != Clock::TimePoint{}) p.at = look.at;
    out.push_back(std::move(p));
  }
  return out;
}

std::string PrinterSurvey::label(const std::string& name) {
  if (const auto* printer = direct_.find(name)) return printer->name;
  std::lock_guard lock(mutex_);
  for (const auto& queue : queues_) {
    // The queue's own spelling, so names differing only in case share one label.
    if (equalFold(queue.name, name)) return queue.name;
  }
  return "other";
}

}  // namespace dravok::print
