#include "agent/core/health.h"

#include "agent/http/json_reply.h"
#include "common/json/json_codec.h"

namespace dravok::core {

namespace bj = boost::json;

namespace {

bj::value optionalText(const std::optional<std::string>& text) {
  return text ? bj::value(*text) : bj::value(nullptr);
}

}  // namespace

std::string healthJson(const HealthReport& r) {
  bj::array printers;
  for (const auto& p : r.printers) {
    printers.push_back(
        bj::object{{"name", p.name},
                   {"kind", p.kind},
                   {"status", p.status},
                   {"drawer", p.drawer},
                   {"age_s", p.ageSeconds ? bj::value(*p.ageSeconds) : bj::value(nullptr)}});
  }
  bj::array problems;
  for (const auto& p : r.problems) problems.push_back(bj::value(p));
  bj::object body{
      {"ok", true},
      {"version", r.version},
      {"uptime_s", r.uptimeSeconds},
      {"printers", std::move(printers)},
      {"held", bj::object{{"count", static_cast<std::int64_t>(r.heldCount)},
                          {"oldest", optionalText(r.heldOldest)}}},
      {"bridge", bj::object{{"running", r.bridgeRunning},
                            {"connected", r.bridgeConnected},
                            {"last_error", optionalText(r.bridgeLastError)}}},
      {"journal", bj::object{{"open_keys", static_cast<std::int64_t>(r.openKeys)}}},
      {"scale_watch", optionalText(r.scaleWatch)},
      {"problems", std::move(problems)},
  };
  if (r.update) {
    body["update"] = bj::object{{"state", r.update->state},
                                {"available", optionalText(r.update->available)},
                                {"last_check", optionalText(r.update->lastCheck)},
                                {"error", optionalText(r.update->error)}};
  }
  std::string text;
  writeJson(text, body);
  return text;
}

void addHealthRoutes(http::Router& router, HealthSource health, const MetricRegistry& metrics) {
  // Both read only what is known, under short locks: answered on the I/O thread, so that they
  // answer even while every worker waits on a device.
  router.add(
      "/health",
      [health](http::Request&, http::Reply& reply) {
        http::writeJSONText(reply, 200, healthJson(health()));
      },
      http::RouteRules{.onIoThread = true});
  router.add(
      "/metrics",
      [&metrics](http::Request&, http::Reply& reply) {
        reply.status = 200;
        reply.setHeader("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
        reply.setHeader("Cache-Control", "no-store");
        reply.body = metrics.text();
      },
      http::RouteRules{.onIoThread = true});
}

}  // namespace dravok::core
