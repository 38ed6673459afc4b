#include "agent/print/print_routes.h"

#include <string>

#include "agent/core/logger.h"
#include "agent/http/json_reply.h"
#include "agent/preview/escpos_reader.h"
#include "agent/preview/preview.h"
#include "agent/print/escpos.h"
#include "agent/print/print_job.h"
#include "agent/print/printers.h"
#include "common/log/log_line.h"
#include "common/version.h"

namespace dravok::print {

namespace {

constexpr std::size_t kPrintBodyLimit = 1 << 20;
constexpr std::size_t kDrawerBodyLimit = 64 << 10;

// Values 1 to 5 are honoured; anything else prints once, never five times.
std::int64_t copyCount(std::int64_t copies) {
  return (copies >= 1 && copies <= 5) ? copies : 1;
}

int paperDots(const PrintJob& job) {
  return static_cast<int>(effectiveWidth(job.width)) * preview::kDotsPerCharacter;
}

// The body of "/print" and "/print/preview" as a job; writes the error reply when it is none.
bool readJob(http::Request& request, http::Reply& reply, PrintJob& job) {
  if (request.method != "POST") {
    http::writeError(reply, 405, "POST gerekli");
    return false;
  }
  const http::BodyRead body = request.readBody(kPrintBodyLimit);
  if (body.failed || !decodeJson(body.data, job)) {
    http::writeError(reply, 400, "Geçersiz istek");
    return false;
  }
  return true;
}

}  // namespace

void addPrintRoutes(http::Router& router, Spooler& spooler, LastReceipt& lastReceipt) {
  router.add("/printers", [&spooler](http::Request&, http::Reply& reply) {
    auto printers = listPrinters(spooler);
    if (!printers) {
      http::writeError(reply, 500, "Yazıcılar okunamadı: " + printers.error().message);
      return;
    }
    http::writeJSON(reply, 200,
                    JsonMap().set("ok", true).set("printers", *printers).set("version", kVersion));
  });

  router.add(
      "/print",
      [&spooler, &lastReceipt](http::Request& request, http::Reply& reply) {
        PrintJob job;
        if (!readJob(request, reply, job)) return;
        if (job.printer.empty()) {
          http::writeError(reply, 400, "Yazıcı seçilmedi");
          return;
        }
        const std::string bytes = buildEscPos(job);
        const std::int64_t copies = copyCount(job.copies);
        for (std::int64_t copy = 0; copy < copies; ++copy) {
          const Status st = rawPrint(spooler, job.printer, "Talvoren fiş", bytes);
          if (!st) {
            core::logLine("yazdırma hatası (" + escapeControls(job.printer) +
                          "): " + escapeControls(st.error().message));
            http::writeError(reply, 500, "Yazdırılamadı: " + st.error().message);
            return;
          }
          // Printed once at least: the status page shows it even if a later copy fails.
          if (copy == 0) lastReceipt.keep(bytes, paperDots(job));
        }
        http::writeJSON(reply, 200, JsonMap().set("ok", true));
      },
      kPrintBodyLimit);

  // The same job as "/print", drawn from the very bytes "/print" would send; no printer needed.
  router.add(
      "/print/preview",
      [](http::Request& request, http::Reply& reply) {
        PrintJob job;
        if (!readJob(request, reply, job)) return;
        std::string png = preview::previewPng(buildEscPos(job), paperDots(job));
        if (png.empty()) {
          http::writeError(reply, 500, "Fiş önizlemesi çizilemedi");
          return;
        }
        reply.status = 200;
        reply.setHeader("Content-Type", "image/png");
        reply.body = std::move(png);
      },
      kPrintBodyLimit);

  router.add(
      "/drawer",
      [&spooler](http::Request& request, http::Reply& reply) {
        // Only the printer matters: a body that does not decode fully still names it.
        PrintJob job;
        (void)decodeJson(request.readBody(kDrawerBodyLimit).data, job);
        if (job.printer.empty()) {
          http::writeError(reply, 400, "Yazıcı seçilmedi");
          return;
        }
        const Status st = rawPrint(spooler, job.printer, "Talvoren çekmece", kDrawerPulse);
        if (!st) {
          http::writeError(reply, 500, "Çekmece açılamadı: " + st.error().message);
          return;
        }
        http::writeJSON(reply, 200, JsonMap().set("ok", true));
      },
      kDrawerBodyLimit);
}

core::PrinterListing printerListing(Spooler& spooler) {
  return [&spooler]() -> Result<std::vector<core::StatusPrinter>> {
    auto printers = listPrinters(spooler);
    if (!printers) return printers.error();
    std::vector<core::StatusPrinter> listed;
    for (auto& p : *printers) listed.push_back({std::move(p.name), p.isDefault});
    return listed;
  };
}

}  // namespace dravok::print
