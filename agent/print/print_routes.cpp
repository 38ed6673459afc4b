#include "agent/print/print_routes.h"

#include <memory>
#include <string>

#include "agent/core/logger.h"
#include "agent/http/json_reply.h"
#include "agent/preview/escpos_reader.h"
#include "agent/preview/preview.h"
#include "agent/print/escpos.h"
#include "agent/print/link/printers.h"
#include "agent/print/print_job.h"
#include "common/log/log_line.h"
#include "common/slots.h"
#include "common/text/case_fold.h"
#include "common/version.h"

namespace dravok::print {

namespace {

constexpr std::size_t kPrintBodyLimit = 1 << 20;
// Receipts and drawer pulses under way at once, on all printers together: the workers beyond
// them stay free for the routes that need no printer.
constexpr std::size_t kMostJobsAtOnce = 16;
constexpr std::string_view kTooManyJobs =
    "Nimbrel şu anda çok sayıda fiş yazdırıyor; biraz sonra yeniden deneyin.";
constexpr std::size_t kDrawerBodyLimit = 64 << 10;

// Values 1 to 5 are honoured; anything else prints once, never five times.
std::int64_t copyCount(std::int64_t copies) {
  return (copies >= 1 && copies <= 5) ? copies : 1;
}

// The body of "/print" and "/print/preview" as a job; writes the error reply when it is none.
bool readJob(http::Request& request, http::Reply& reply, PrintJob& job) {
  const http::BodyRead body = request.readBody(kPrintBodyLimit);
  if (body.failed || !decodeJson(body.data, job)) {
    http::writeError(reply, 400, "Geçersiz istek");
    return false;
  }
  return true;
}

// The receipt; writes the refusal, naming each line the printer could not print, when a line's
// code or picture is invalid, or the 503 of pictures that could not be decoded now. Nothing of
// such a receipt is printed.
std::optional<Receipt> printableReceipt(const PrintJob& job, http::Reply& reply) {
  Receipt receipt = buildReceipt(job);
  if (!receipt.busy.empty()) {
    http::writeError(reply, 503, receipt.busy);
    return std::nullopt;
  }
  if (receipt.problems.empty()) return receipt;
  std::vector<JsonMap> problems;
  for (const auto& p : receipt.problems) {
    problems.push_back(
        JsonMap().set("line", static_cast<std::int64_t>(p.line)).set("error", p.message));
  }
  http::writeJSON(reply, 400,
                  JsonMap()
                      .set("error", problemMessage(receipt.problems))
                      .set("ok", false)
                      .set("problems", problems));
  return std::nullopt;
}

// The error reply of a job that did not print, with the printer's status when it told one.
void writeFailure(http::Reply& reply, const link::PrintReport& report) {
  JsonMap body = JsonMap().set("error", report.message).set("ok", false);
  if (report.status) body.set("printer_status", std::string(printer::statusName(*report.status)));
  http::writeJSON(reply, replyStatus(report.outcome), body);
}

// One job to the printer of this name: straight to a printer reached directly, else to a
// spooler queue of that name, followed until the spooler says how it went. `what` heads the
// error of a spooler failure ("Yazdırılamadı").
link::PrintReport sendJob(const PrintPlaces& places, const std::string& printer,
                          const std::string& docName, const link::JobBytes& job, const char* what) {
  if (const link::DirectPrinter* direct = places.direct.find(printer)) {
    return places.direct.send(*direct, job);
  }
  const auto failed = [what](const Error& error) {
    return link::PrintReport{link::JobOutcome::failed, std::string(what) + ": " + error.message,
                             std::nullopt, error.message};
  };
  // Only a queue the spooler lists is opened: any other name would have it reach elsewhere.
  if (!link::knownQueue(places.spooler, printer)) return failed(link::noSuchQueue());
  auto spooled = link::rawPrint(places.spooler, printer, docName, job.bytes);
  if (!spooled) return failed(spooled.error());
  return link::followJob(places.spooler, places.clock, printer, *spooled);
}

// "/print": the job's receipt to its printer once per copy; the first copy that fails ends it
// (the copies before it stay printed).
void print(const PrintPlaces& places, Slots& jobs, http::Request& request, http::Reply& reply) {
  PrintJob job;
  if (!readJob(request, reply, job)) return;
  if (job.printer.empty()) {
    http::writeError(reply, 400, "Yazıcı seçilmedi");
    return;
  }
  std::optional<Receipt> receipt = printableReceipt(job, reply);
  if (!receipt) return;
  const auto place = jobs.tryTake();
  if (!place) {
    http::writeError(reply, 503, std::string(kTooManyJobs));
    return;
  }
  const link::JobBytes bytes{receipt->bytes, receipt->breaks};
  const std::int64_t copies = copyCount(job.copies);
  std::string warning;
  for (std::int64_t copy = 0; copy < copies; ++copy) {
    const link::PrintReport report =
        sendJob(places, job.printer, "Talvoren fiş", bytes, "Yazdırılamadı");
    if (!report.printed()) {
      core::logLine("yazdırma hatası (" + escapeControls(job.printer) +
                    "): " + escapeControls(report.cause()));
      writeFailure(reply, report);
      return;
    }
    warning = report.message;
    // Printed once at least: the status page shows it even if a later copy fails.
    if (copy == 0) places.lastReceipt.keep(receipt->bytes, paperDots(job.width));
  }
  JsonMap answer = JsonMap().set("ok", true);
  if (!warning.empty()) answer.set("warning", warning);
  http::writeJSON(reply, 200, answer);
}

}  // namespace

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

Result<std::vector<link::PrinterInfo>> allPrinters(link::Spooler& spooler,
                                                   link::DirectPrinters& direct) {
  auto queues = link::listPrinters(spooler);
  if (!queues) return queues.error();
  std::vector<link::PrinterInfo> printers;
  for (auto& queue : *queues) {
    // A printer reached directly of the same name is the one printed to.
    if (direct.find(queue.name) != nullptr) continue;
    queue.setState(link::queueStatus(spooler, queue.name));
    printers.push_back(std::move(queue));
  }
  const std::vector<printer::PrinterStatus> statuses = direct.statuses();
  const std::string defaultName = link::defaultPrinter(spooler);
  for (std::size_t i = 0; i < direct.printers().size(); ++i) {
    const link::DirectPrinter& p = direct.printers()[i];
    link::PrinterInfo info;
    info.name = p.name;
    info.isDefault = !defaultName.empty() && equalFold(p.name, defaultName);
    info.kind = std::string(link::kindName(p.kind));
    info.place = p.place;
    info.setState(statuses[i]);
    printers.push_back(std::move(info));
  }
  return printers;
}

void addPrintRoutes(http::Router& router, PrintPlaces places) {
  auto jobs = std::make_shared<Slots>(kMostJobsAtOnce);

  router.add("/printers", [places](http::Request&, http::Reply& reply) {
    auto printers = allPrinters(places.spooler, places.direct);
    if (!printers) {
      http::writeError(reply, 500, "Yazıcılar okunamadı: " + printers.error().message);
      return;
    }
    http::writeJSON(reply, 200,
                    JsonMap().set("ok", true).set("printers", *printers).set("version", kVersion));
  });

  router.add(
      "/print",
      [places, jobs](http::Request& request, http::Reply& reply) {
        print(places, *jobs, request, reply);
      },
      http::RouteRules{.bodyLimit = kPrintBodyLimit, .postOnly = true});

  // The same job as "/print", drawn from the very bytes "/print" would send; no printer needed.
  router.add(
      "/print/preview",
      [](http::Request& request, http::Reply& reply) {
        PrintJob job;
        if (!readJob(request, reply, job)) return;
        const std::optional<Receipt> receipt = printableReceipt(job, reply);
        if (!receipt) return;
        std::string png = preview::previewPng(receipt->bytes, paperDots(job.width));
        if (png.empty()) {
          http::writeError(reply, 500, "Fiş önizlemesi çizilemedi");
          return;
        }
        reply.status = 200;
        reply.setHeader("Content-Type", "image/png");
        reply.body = std::move(png);
      },
      http::RouteRules{.bodyLimit = kPrintBodyLimit, .postOnly = true});

  router.add(
      "/drawer",
      [places, jobs](http::Request& request, http::Reply& reply) {
        // Only the printer matters: a body that does not decode fully still names it.
        PrintJob job;
        (void)decodeJson(request.readBody(kDrawerBodyLimit).data, job);
        if (job.printer.empty()) {
          http::writeError(reply, 400, "Yazıcı seçilmedi");
          return;
        }
        const auto place = jobs->tryTake();
        if (!place) {
          http::writeError(reply, 503, std::string(kTooManyJobs));
          return;
        }
        const link::PrintReport report =
            sendJob(places, job.printer, "Talvoren çekmece", {kDrawerPulse}, "Çekmece açılamadı");
        if (!report.printed()) {
          writeFailure(reply, report);
          return;
        }
        http::writeJSON(reply, 200, JsonMap().set("ok", true));
      },
      kDrawerBodyLimit);
}

namespace {

// How the status page says a printer is reached: nothing for a queue; a serial printer with its
// port, which a USB printer's driver may change when it is plugged in elsewhere.
std::string reachWords(const link::PrinterInfo& p) {
  if (p.kind == link::kindName(link::PrinterKind::network)) {
    return std::string(link::kindWords(link::PrinterKind::network));
  }
  if (p.kind == link::kindName(link::PrinterKind::serial)) {
    return std::string(link::kindWords(link::PrinterKind::serial)) + ", " + p.place;
  }
  return "";
}

}  // namespace

core::PrinterListing printerListing(link::Spooler& spooler, link::DirectPrinters& direct) {
  return [&spooler, &direct]() -> Result<std::vector<core::StatusPrinter>> {
    auto printers = allPrinters(spooler, direct);
    if (!printers) return printers.error();
    std::vector<core::StatusPrinter> listed;
    for (auto& p : *printers) {
      std::string reach = reachWords(p);
      listed.push_back({std::move(p.name), p.isDefault, std::move(reach),
                        std::string(printer::statusWords(p.state))});
    }
    return listed;
  };
}

}  // namespace dravok::print
