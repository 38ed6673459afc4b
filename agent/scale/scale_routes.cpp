#include "agent/scale/scale_routes.h"

#include "agent/core/agent_metrics.h"
#include "agent/http/event_stream.h"
#include "agent/http/json_reply.h"
#include "agent/serial/serial_port.h"

namespace dravok::scale {

namespace {

constexpr std::size_t kScaleBodyLimit = 65536;

// Left out (or null), the seconds stay the default: no number a body can hold stands for it.
struct WatchSpan {
  std::int64_t seconds = kDefaultWatchSeconds;
};

}  // namespace
}  // namespace dravok::scale

template <>
struct dravok::JsonRecord<dravok::scale::WatchSpan> {
  using C = dravok::scale::WatchSpan;
  static constexpr auto fields = std::make_tuple(jsonField("seconds", &C::seconds));
};

namespace dravok::scale {
namespace {

// The scale request of a body, or the 400 of "/scale/read" written.
bool readSettings(http::Request& request, http::Reply& reply, ScaleConfig& settings,
                  std::string& body) {
  // A body whose object does not end within the limit fails to decode, like a malformed one.
  const http::BodyRead read = request.readBody(kScaleBodyLimit);
  if (read.failed || !decodeJson(read.data, settings) || settings.port.empty()) {
    http::writeError(reply, 400, "Terazi portu seçilmedi");
    return false;
  }
  body = read.data;
  return true;
}

void writeReading(http::Reply& reply, const std::variant<ScaleResult, ScaleRefusal>& outcome) {
  if (const auto* refusal = std::get_if<ScaleRefusal>(&outcome)) {
    http::writeError(reply, refusal->status, refusal->message);
    return;
  }
  const ScaleResult& result = std::get<ScaleResult>(outcome);
  http::writeJSON(reply, result.ok ? 200 : 500, result);
}

// The watch's readings as the reply's events.
class WatchEvents final : public http::EventSource {
 public:
  WatchEvents(std::shared_ptr<ScaleWatch> watch, std::chrono::seconds span)
      : watch_(std::move(watch)), span_(span) {}
  std::optional<http::Event> next() override {
    const auto event = watch_->next();
    if (!event) return std::nullopt;
    return watchEvent(*event);
  }
  void stop() override { watch_->stop(); }
  std::chrono::milliseconds longest() const override { return span_ + kWatchMargin; }

 private:
  std::shared_ptr<ScaleWatch> watch_;
  std::chrono::seconds span_;
};

}  // namespace

http::Event watchEvent(const ScaleWatch::Event& event) {
  if (!event.reading) return {};
  http::Event out;
  writeJson(out.data, *event.reading);
  return out;
}

std::string eventText(const ScaleWatch::Event& event) {
  return http::eventText(watchEvent(event));
}

void addScaleRoutes(http::Router& router, ScaleStation& scale) {
  router.add("/scale/ports", [&scale](http::Request&, http::Reply& reply) {
    auto list = serial::listSerialPorts(scale.ports());
    if (!list) {
      http::writeError(reply, 500, "Portlar okunamadı: " + list.error().message);
      return;
    }
    http::writeJSON(reply, 200, JsonMap().set("ok", true).set("ports", *list));
  });

  router.add(
      "/scale/read",
      [&scale](http::Request& request, http::Reply& reply) {
        ScaleConfig settings;
        std::string body;
        if (!readSettings(request, reply, settings, body)) return;
        const auto outcome = scale.read(settings);
        const auto* result = std::get_if<ScaleResult>(&outcome);
        core::agentMetrics().scaleReads.add({!result ? "refused" : result->ok ? "ok" : "failed"});
        writeReading(reply, outcome);
      },
      kScaleBodyLimit);

  router.add(
      "/scale/watch",
      [&scale](http::Request& request, http::Reply& reply) {
        ScaleConfig settings;
        std::string body;
        if (!readSettings(request, reply, settings, body)) return;
        WatchSpan span;
        const bool decoded = decodeJson(body, span).ok();
        if (!decoded || span.seconds < 1 || span.seconds > kMostWatchSeconds) {
          http::writeError(reply, 400, "İzleme süresi 1 ile 120 saniye arasında olmalı");
          return;
        }
        const std::chrono::seconds seconds(span.seconds);
        auto outcome = scale.watch(settings, seconds);
        if (const auto* refusal = std::get_if<ScaleRefusal>(&outcome)) {
          http::writeError(reply, refusal->status, refusal->message);
          return;
        }
        http::answerWithEvents(
            reply, std::make_shared<WatchEvents>(
                       std::get<std::shared_ptr<ScaleWatch>>(std::move(outcome)), seconds));
      },
      http::RouteRules{.bodyLimit = kScaleBodyLimit, .postOnly = true});
}

}  // namespace dravok::scale
