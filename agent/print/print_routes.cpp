#include "agent/print/print_routes.h"

#include <memory>
#include <string>
#include <vector>

#include "agent/core/logger.h"
#include "agent/http/idempotency_key.h"
#include "agent/http/json_reply.h"
#include "agent/preview/escpos_reader.h"
#include "agent/preview/preview.h"
#include "agent/print/drawer/drawer_routes.h"
#include "agent/print/escpos.h"
#include "agent/print/keyed/print_journal.h"
#include "agent/print/link/printers.h"
#include "agent/print/print_desk.h"
#include "agent/print/print_job.h"
#include "common/files/platform.h"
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
// A repeat that finds its key still printing waits for it until this long before its reply is
// due, then says so.
constexpr std::chrono::seconds kRepeatMargin{5};
// A receipt is held at most a day.
constexpr std::int64_t kMostHoldSeconds = 86'400;
constexpr const char* kHeldPrefix = "/print/held/";

// Values 1 to 5 are honoured; anything else prints once, never five times.
std::int64_t copyCount(std::int64_t copies) {
  return (copies >= 1 && copies <= 5) ? copies : 1;
}

// The body of "/print" and "/print/preview" as a job (and the body's text, when asked for);
// writes the error reply when it is none.
bool readJob(http::Request& request, http::Reply& reply, PrintJob& job,
             std::string* text = nullptr) {
  http::BodyRead body = request.readBody(kPrintBodyLimit);
  if (body.failed || !decodeJson(body.data, job)) {
    http::writeError(reply, 400, "Geçersiz istek");
    return false;
  }
  if (text) *text = std::move(body.data);
  return true;
}

// A print with an Idempotency-Key: `run` prints, given what to call before the first byte goes
// out, unless the key's first attempt answers (a repeat), or the key is refused. Without the
// header, `run` prints as it always did.
void underKey(const PrintPlaces& places, http::Request& request, http::Reply& reply,
              const std::string& route, std::string_view body,
              const std::function<void(std::function<Status()>)>& run) {
  auto key = http::idempotencyKey(request);
  if (!key) {
    http::writeError(reply, 400, key.error().message);
    return;
  }
  if (!*key || places.keyed == nullptr) return run({});
  auto begun =
      places.keyed->begin(**key, route, keyed::bodyDigest(body), request.replyBy - kRepeatMargin);
  if (const auto* answer = std::get_if<keyed::KeyedAnswer>(&begun)) {
    http::writeJSONText(reply, answer->status, answer->body);
    return;
  }
  const auto& attempt = std::get<std::unique_ptr<keyed::PrintAttempt>>(begun);
  bool noted = false;
  run([&]() -> Status {
    if (noted) return {};
    noted = true;
    return attempt->sending();
  });
  attempt->finish(reply.status, reply.body);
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

// The reply of a job's report.
void writeReport(http::Reply& reply, const link::PrintReport& report) {
  http::writeJSON(reply, replyStatus(report.outcome), reportBody(report));
}

// Refusals a receipt may be held for: its printer could not print it then, and nothing was
// sent. A busy printer is not one: the same job may come again in a moment.
bool holdable(const link::PrintReport& report) {
  return report.outcome == link::JobOutcome::refused && report.status &&
         !printer::printable(*report.status);
}

// The first line of text of a job, to tell its receipt by.
std::string firstLineOf(const PrintJob& job) {
  for (const Line& line : job.lines) {
    if (!line.text.empty()) return line.text;
  }
  return {};
}

// A refused receipt kept for its printer: 202 with where it is; when it cannot be kept, the
// refusal stands.
void holdReceipt(held::HeldReceipts& heldReceipts, const PrintJob& job, const Receipt& receipt,
                 const link::PrintReport& refused, const std::string& key, http::Reply& reply) {
  held::HeldReceipt kept;
  kept.printer = job.printer;
  kept.why = refused.message;
  kept.firstLine = firstLineOf(job);
  kept.key = key;
  kept.docName = "Talvoren fiş";
  kept.copies = copyCount(job.copies);
  kept.widthDots = paperDots(job.width);
  kept.bytes = receipt.bytes;
  kept.breaks = receipt.breaks;
  auto held = heldReceipts.hold(std::move(kept), job.holdSeconds);
  if (!held) {
    core::logLine("fiş bekletilemedi (" + escapeControls(job.printer) +
                  "): " + escapeControls(held.error().message));
    return writeReport(reply, refused);
  }
  JsonMap body = reportBody(refused);
  body.set("held", JsonMap().set("id", held->id).set("until", held::isoTime(held->until)));
  http::writeJSON(reply, 202, body);
}

// "/print": a valid job, under its key when it has one, within the jobs printed at once; held
// for its printer when it asks to be and the printer cannot print it now.
void print(PrintDesk& desk, Slots& jobs, http::Request& request, http::Reply& reply) {
  const PrintPlaces& places = desk.places();
  PrintJob job;
  std::string body;
  if (!readJob(request, reply, job, &body)) return;
  if (job.printer.empty()) {
    http::writeError(reply, 400, "Yazıcı seçilmedi");
    return;
  }
  if (job.holdSeconds != 0 &&
      (job.holdSeconds < 1 || job.holdSeconds > kMostHoldSeconds || places.held == nullptr)) {
    http::writeError(reply, 400, "“hold_seconds” 1 ile 86400 arasında olmalı");
    return;
  }
  std::optional<Receipt> receipt = printableReceipt(job, reply);
  if (!receipt) return;
  // The key the receipt is held under, when it is (underKey has refused a malformed one).
  const auto header = http::idempotencyKey(request);
  const std::string key = header && *header ? **header : std::string();
  underKey(places, request, reply, "/print", body, [&](std::function<Status()> beforeFirstByte) {
    const auto place = jobs.tryTake();
    if (!place) return http::writeError(reply, 503, std::string(kTooManyJobs));
    const bool holds = job.holdSeconds > 0;
    const link::PrintReport report =
        desk.sendCopies(job.printer, {receipt->bytes, receipt->breaks, std::move(beforeFirstByte)},
                        copyCount(job.copies), paperDots(job.width), /*askQueueFirst=*/holds);
    if (holds && holdable(report)) {
      holdReceipt(*places.held, job, *receipt, report, key, reply);
      desk.count(job.printer, reply.status == 202 ? "held" : link::outcomeName(report.outcome));
      return;
    }
    desk.count(job.printer, link::outcomeName(report.outcome));
    // A printed receipt says how many of its characters its code page could not hold.
    JsonMap answer = reportBody(report);
    if (report.printed() && receipt->replaced > 0)
      answer.set("replaced", static_cast<std::int64_t>(receipt->replaced));
    http::writeJSON(reply, replyStatus(report.outcome), answer);
  });
}

// "/drawer": the pulse alone, under its key when it has one.
void openDrawer(PrintDesk& desk, Slots& jobs, http::Request& request, http::Reply& reply) {
  // Only the printer matters: a body that does not decode fully still names it.
  PrintJob job;
  const std::string body = request.readBody(kDrawerBodyLimit).data;
  (void)decodeJson(body, job);
  if (job.printer.empty()) {
    http::writeError(reply, 400, "Yazıcı seçilmedi");
    return;
  }
  underKey(desk.places(), request, reply, "/drawer", body,
           [&](std::function<Status()> beforeFirstByte) {
             const auto place = jobs.tryTake();
             if (!place) return http::writeError(reply, 503, std::string(kTooManyJobs));
             const link::PrintReport report =
                 desk.send(job.printer, "Talvoren çekmece",
                           {kDrawerPulse, {}, std::move(beforeFirstByte)}, "Çekmece açılamadı");
             if (!report.printed()) return writeReport(reply, report);
             http::writeJSON(reply, 200, JsonMap().set("ok", true));
           });
}

// The held receipts as the list shows them.
JsonMap heldEntry(const held::HeldSummary& h) {
  return JsonMap()
      .set("id", h.id)
      .set("printer", h.printer)
      .set("since", held::isoTime(h.since))
      .set("until", held::isoTime(h.until))
      .set("why", h.why)
      .set("first_line", h.firstLine);
}

// "/print/held/{id}": POST prints it now, DELETE discards it.
void heldOne(held::HeldReceipts& heldReceipts, http::Request& request, http::Reply& reply) {
  const std::string id = request.path.substr(std::string_view(kHeldPrefix).size());
  constexpr std::string_view kNone = "Bu numarayla bekleyen fiş yok: ";
  if (request.method == "DELETE") {
    if (!heldReceipts.discard(id)) return http::writeError(reply, 404, std::string(kNone) + id);
    return http::writeJSON(reply, 200, JsonMap().set("ok", true));
  }
  if (request.method != "POST") return http::writeError(reply, 405, "POST ya da DELETE gerekli");
  const auto report = heldReceipts.printNow(id);
  if (!report) return http::writeError(reply, 404, std::string(kNone) + id);
  writeReport(reply, *report);
}

}  // namespace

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
  const std::vector<link::PrinterLook> looks = direct.looks();
  const std::string defaultName = link::defaultPrinter(spooler);
  for (std::size_t i = 0; i < direct.printers().size(); ++i) {
    const link::DirectPrinter& p = direct.printers()[i];
    link::PrinterInfo info;
    info.name = p.name;
    info.isDefault = !defaultName.empty() && equalFold(p.name, defaultName);
    info.kind = std::string(link::kindName(p.kind));
    info.place = p.place;
    info.setState(looks[i].status);
    info.setDrawer(looks[i].drawer);
    printers.push_back(std::move(info));
  }
  return printers;
}

void addPrintRoutes(http::Router& router, PrintPlaces places) {
  auto jobs = std::make_shared<Slots>(kMostJobsAtOnce);
  auto at = std::make_shared<PrintDesk>(places);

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
      [at, jobs](http::Request& request, http::Reply& reply) { print(*at, *jobs, request, reply); },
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
      [at, jobs](http::Request& request, http::Reply& reply) {
        openDrawer(*at, *jobs, request, reply);
      },
      kDrawerBodyLimit);

  drawer::addDrawerRoutes(router, places);

  if (places.held != nullptr) {
    held::HeldReceipts* heldReceipts = places.held;
    router.add("/print/held", [heldReceipts](http::Request&, http::Reply& reply) {
      std::vector<JsonMap> entries;
      for (const auto& h : heldReceipts->list()) entries.push_back(heldEntry(h));
      http::writeJSON(reply, 200, JsonMap().set("held", entries).set("ok", true));
    });
    router.addUnder(
        kHeldPrefix,
        [heldReceipts](http::Request& request, http::Reply& reply) {
          heldOne(*heldReceipts, request, reply);
        },
        http::RouteRules{.alsoDelete = true});
  }
}

core::HeldListing heldListing(held::HeldReceipts& heldReceipts) {
  return [&heldReceipts] {
    const auto localText = [](std::int64_t seconds) {
      const std::tm tm = localTime(static_cast<std::time_t>(seconds));
      char text[64];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min);
      return std::string(text);
    };
    std::vector<core::StatusHeld> rows;
    for (const auto& h : heldReceipts.list()) {
      rows.push_back({h.printer, localText(h.since), localText(h.until), h.why, h.firstLine});
    }
    return rows;
  };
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
      const std::string drawer = p.drawerState == printer::DrawerState::unknown
                                     ? std::string()
                                     : std::string(printer::drawerWords(p.drawerState));
      listed.push_back({std::move(p.name), p.isDefault, std::move(reach),
                        std::string(printer::statusWords(p.state)), drawer});
    }
    return listed;
  };
}

}  // namespace dravok::print
