#include "agent/print/drawer/drawer_routes.h"

#include <memory>

#include "agent/http/event_stream.h"
#include "agent/http/json_reply.h"
#include "agent/http/query.h"
#include "agent/print/drawer/drawer_watch.h"
#include "agent/print/link/printers.h"

namespace dravok::print::drawer {

namespace {

constexpr std::size_t kWatchBodyLimit = 64 << 10;
constexpr std::int64_t kMostWatchSeconds = 3600;
constexpr std::int64_t kDefaultWatchSeconds = 30;
constexpr std::int64_t kMostAlertSeconds = 86'400;
// The stream is closed this long after its time at the latest.
constexpr std::chrono::seconds kWatchMargin{5};

// Left out (or null), a number keeps its default: no number a body can hold stands for it.
struct WatchRequest {
  std::string printer;
  std::int64_t seconds = kDefaultWatchSeconds;
  std::int64_t alertAfter = 0;  // 0: no "left open" event
};

}  // namespace
}  // namespace dravok::print::drawer

template <>
struct dravok::JsonRecord<dravok::print::drawer::WatchRequest> {
  using C = dravok::print::drawer::WatchRequest;
  static constexpr auto fields =
      std::make_tuple(jsonField("printer", &C::printer), jsonField("seconds", &C::seconds),
                      jsonField("alert_after", &C::alertAfter));
};

namespace dravok::print::drawer {

namespace {

// How the drawer of the printer of this name is asked, or the reply to a name that is no
// printer written (400 without one, 404 for one that is neither reached directly nor a queue).
std::optional<std::function<printer::DrawerState()>> drawerOf(const PrintPlaces& places,
                                                              const std::string& name,
                                                              http::Reply& reply) {
  if (name.empty()) {
    http::writeError(reply, 400, "Yazıcı seçilmedi");
    return std::nullopt;
  }
  if (const link::DirectPrinter* printer = places.direct.find(name)) {
    link::DirectPrinters& direct = places.direct;
    return [&direct, printer] { return direct.lookNow(*printer).drawer; };
  }
  if (!link::knownQueue(places.spooler, name)) {
    http::writeError(reply, 404, "Bu adla bir yazıcı yok: " + name);
    return std::nullopt;
  }
  // A queue's printer says nothing of its drawer through the spooler.
  return [] { return printer::DrawerState::unknown; };
}

JsonMap eventJson(const DrawerEvent& event) {
  JsonMap json = JsonMap().set("drawer", std::string(printer::drawerName(event.drawer)));
  if (event.openSeconds) json.set("open_seconds", *event.openSeconds);
  if (event.leftOpen) json.set("left_open", true);
  return json;
}

class WatchEvents final : public http::EventSource {
 public:
  WatchEvents(std::unique_ptr<DrawerWatch> watch, std::chrono::seconds span)
      : watch_(std::move(watch)), span_(span) {}
  std::optional<http::Event> next() override {
    const auto beat = watch_->next();
    if (!beat) return std::nullopt;
    http::Event event;
    if (beat->event) eventJson(*beat->event).write(event.data);
    return event;
  }
  void stop() override { watch_->stop(); }
  std::chrono::milliseconds longest() const override { return span_ + kWatchMargin; }

 private:
  std::unique_ptr<DrawerWatch> watch_;
  std::chrono::seconds span_;
};

}  // namespace

void addDrawerRoutes(http::Router& router, const PrintPlaces& places) {
  router.add("/drawer/status", [places](http::Request& request, http::Reply& reply) {
    const auto drawer = drawerOf(places, http::queryValue(request, "printer").value_or(""), reply);
    if (!drawer) return;
    http::writeJSON(
        reply, 200,
        JsonMap().set("drawer", std::string(printer::drawerName((*drawer)()))).set("ok", true));
  });

  // The server bounds the streams running at once, the scale's and the drawers' together.
  router.add(
      "/drawer/watch",
      [places](http::Request& request, http::Reply& reply) {
        const http::BodyRead body = request.readBody(kWatchBodyLimit);
        WatchRequest asked;
        if (body.failed || !decodeJson(body.data, asked)) {
          http::writeError(reply, 400, "Geçersiz istek");
          return;
        }
        if (asked.seconds < 1 || asked.seconds > kMostWatchSeconds) {
          http::writeError(reply, 400, "İzleme süresi 1 ile 3600 saniye arasında olmalı");
          return;
        }
        if (asked.alertAfter < 0 || asked.alertAfter > kMostAlertSeconds) {
          http::writeError(reply, 400, "“alert_after” 1 ile 86400 saniye arasında olmalı");
          return;
        }
        const auto drawer = drawerOf(places, asked.printer, reply);
        if (!drawer) return;
        DrawerWatch::Options options;
        options.span = std::chrono::seconds(asked.seconds);
        if (asked.alertAfter > 0) options.alertAfter = std::chrono::seconds(asked.alertAfter);
        http::answerWithEvents(
            reply,
            std::make_shared<WatchEvents>(
                std::make_unique<DrawerWatch>(*drawer, places.clock, options), options.span));
      },
      http::RouteRules{.bodyLimit = kWatchBodyLimit, .postOnly = true});
}

}  // namespace dravok::print::drawer
