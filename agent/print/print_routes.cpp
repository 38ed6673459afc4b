// "/printers", "/print" and "/drawer": the receipt printer and its cash drawer through the spooler.
#include <string>

#include "agent/core/json_reply.h"
#include "agent/core/logger.h"
#include "agent/core/routes.h"
#include "agent/core/version.h"
#include "agent/print/escpos.h"
#include "agent/print/print_job.h"
#include "agent/print/printers.h"

namespace dravok {

namespace {

constexpr std::size_t kPrintBodyLimit = 1 << 20;
constexpr std::size_t kDrawerBodyLimit = 64 << 10;

Spooler& spoolerOf(const AgentServices& services) {
  return services.spooler ? *services.spooler : systemSpooler();
}

// Values 1 to 5 are honoured; anything else prints once, never five times.
std::int64_t copyCount(std::int64_t copies) {
  return (copies >= 1 && copies <= 5) ? copies : 1;
}

}  // namespace

void printHandlers(http::Router& router, AgentServices& services) {
  router.add("/printers", [&services](http::Request&, http::Reply& reply) {
    auto printers = listPrinters(spoolerOf(services));
    if (!printers) {
      http::writeError(reply, 500, "Yazıcılar okunamadı: " + printers.error().message);
      return;
    }
    http::writeJSON(
        reply, 200,
        json::Map().set("ok", true).set("printers", *printers).set("version", kVersion));
  });

  router.add("/print", [&services](http::Request& request, http::Reply& reply) {
    if (request.method != "POST") {
      http::writeError(reply, 405, "POST gerekli");
      return;
    }
    const http::BodyRead body = request.readBody(kPrintBodyLimit);
    PrintJob job;
    if (body.failed || !json::decode(body.data, job)) {
      http::writeError(reply, 400, "Geçersiz istek");
      return;
    }
    if (job.Printer.empty()) {
      http::writeError(reply, 400, "Yazıcı seçilmedi");
      return;
    }
    const std::string bytes = buildEscPos(job);
    const std::int64_t copies = copyCount(job.Copies);
    for (std::int64_t copy = 0; copy < copies; ++copy) {
      const Status st = rawPrint(spoolerOf(services), job.Printer, "Talvoren fiş", bytes);
      if (!st) {
        logLine("yazdırma hatası (" + job.Printer + "): " + st.error().message);
        http::writeError(reply, 500, "Yazdırılamadı: " + st.error().message);
        return;
      }
    }
    http::writeJSON(reply, 200, json::Map().set("ok", true));
  });

  router.add("/drawer", [&services](http::Request& request, http::Reply& reply) {
    // Only the printer matters: a body that does not decode fully still names it.
    PrintJob job;
    (void)json::decode(request.readBody(kDrawerBodyLimit).data, job);
    if (job.Printer.empty()) {
      http::writeError(reply, 400, "Yazıcı seçilmedi");
      return;
    }
    const Status st = rawPrint(spoolerOf(services), job.Printer, "Talvoren çekmece", kDrawerPulse);
    if (!st) {
      http::writeError(reply, 500, "Çekmece açılamadı: " + st.error().message);
      return;
    }
    http::writeJSON(reply, 200, json::Map().set("ok", true));
  });
}

}  // namespace dravok
