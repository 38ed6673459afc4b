#include "agent/print/print_desk.h"

#include "agent/core/agent_metrics.h"
#include "agent/core/logger.h"
#include "agent/print/link/printers.h"
#include "common/log/log_line.h"

namespace dravok::print {

unsigned replyStatus(link::JobOutcome outcome) {
  switch (outcome) {
    case link::JobOutcome::printed:
      return 200;
    case link::JobOutcome::refused:
    case link::JobOutcome::busy:
      return 503;
    case link::JobOutcome::failed:
    case link::JobOutcome::untold:
      break;
  }
  return 500;
}

JsonMap reportBody(const link::PrintReport& report) {
  if (report.printed()) {
    JsonMap body = JsonMap().set("ok", true);
    if (!report.message.empty()) body.set("warning", report.message);
    return body;
  }
  JsonMap body = JsonMap().set("error", report.message).set("ok", false);
  if (report.status) body.set("printer_status", std::string(printer::statusName(*report.status)));
  return body;
}

link::PrintReport PrintDesk::send(const std::string& printer, const std::string& docName,
                                  const link::JobBytes& job, const char* what, bool askQueueFirst) {
  if (const link::DirectPrinter* direct = places_.direct.find(printer)) {
    return places_.direct.send(*direct, job);
  }
  const auto failed = [what](const Error& error) {
    return link::PrintReport{link::JobOutcome::failed, std::string(what) + ": " + error.message,
                             std::nullopt, error.message};
  };
  // Only a queue the spooler lists is opened: any other name would have it reach elsewhere.
  if (!link::knownQueue(places_.spooler, printer)) return failed(link::noSuchQueue());
  if (askQueueFirst) {
    const printer::PrinterStatus status = link::queueStatus(places_.spooler, printer);
    if (!printer::printable(status)) {
      return {link::JobOutcome::refused, printer::statusMessage(status, printer), status};
    }
  }
  if (job.beforeFirstByte) {
    if (Status go = job.beforeFirstByte(); !go) {
      return {link::JobOutcome::refused, go.error().message, std::nullopt};
    }
  }
  auto spooled = link::rawPrint(places_.spooler, printer, docName, job.bytes);
  if (!spooled) return failed(spooled.error());
  return link::followJob(places_.spooler, places_.clock, printer, *spooled);
}

link::PrintReport PrintDesk::sendCopies(const std::string& printer, const link::JobBytes& job,
                                        std::int64_t copies, int widthDots, bool askQueueFirst) {
  link::PrintReport last;
  for (std::int64_t copy = 0; copy < copies; ++copy) {
    last = send(printer, "Talvoren fiş", job, "Yazdırılamadı", askQueueFirst && copy == 0);
    if (!last.printed()) {
      core::logLine("yazdırma hatası (" + escapeControls(printer) +
                    "): " + escapeControls(last.cause()));
      return last;
    }
    // Printed once at least: the status page shows it even if a later copy fails.
    if (copy == 0) places_.lastReceipt.keep(std::string(job.bytes), widthDots);
  }
  return last;
}

bool PrintDesk::reachedDirectly(const std::string& printer) {
  return places_.direct.find(printer) != nullptr;
}

std::optional<printer::PrinterStatus> PrintDesk::statusNow(const std::string& printer) {
  if (const link::DirectPrinter* direct = places_.direct.find(printer)) {
    return places_.direct.statusNow(*direct);
  }
  if (!link::knownQueue(places_.spooler, printer)) return printer::PrinterStatus::unreachable;
  return link::queueStatus(places_.spooler, printer);
}

link::PrintReport PrintDesk::print(const held::HeldReceipt& receipt,
                                   std::function<Status()> beforeFirstByte) {
  const link::JobBytes job{receipt.bytes, receipt.breaks, std::move(beforeFirstByte)};
  const link::PrintReport report =
      sendCopies(receipt.printer, job, receipt.copies, receipt.widthDots, /*askQueueFirst=*/true);
  // Still refused, it stays held: only what reached the printer counts again.
  if (report.outcome != link::JobOutcome::refused && report.outcome != link::JobOutcome::busy) {
    count(receipt.printer, link::outcomeName(report.outcome));
  }
  return report;
}

void PrintDesk::count(const std::string& printer, const std::string& outcome) {
  const std::string label = places_.survey ? places_.survey->label(printer) : "other";
  core::agentMetrics().receipts.add({label, outcome});
}

keyed::KeyedAnswer PrintDesk::replyOf(const link::PrintReport& report) {
  std::string body;
  reportBody(report).write(body);
  return {replyStatus(report.outcome), body};
}

}  // namespace dravok::print
