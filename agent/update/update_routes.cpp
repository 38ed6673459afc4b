/*
 * Puts the updater behind three HTTP routes, whose handlers hold it by reference, so it must
 * outlive the router's use of them. Answers that succeed share one JSON shape made from an
 * UpdateView, and refusals go out as 409 with their reason. An accepted install also hangs a call
 * on the reply, since the updater waits for that answer to leave before it switches.
 */
#include "agent/update/update_routes.h"

#include <boost/json.hpp>

#include "agent/http/json_reply.h"

namespace dravok::update {

namespace {

boost::json::value textOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return boost::json::value(*text);
}

// The view's feed and outcome are left out here; absent texts are written as null, so the keys
// stay the same.
void writeView(http::Reply& reply, const UpdateView& v) {
  boost::json::array bad;
  for (const auto& version : v.bad) bad.emplace_back(version);
  http::writeJSON(reply, 200,
                  JsonMap()
                      .set("ok", true)
                      .set("version", v.version)
                      .set("state", v.state)
                      .set("available", textOrNull(v.available))
                      .set("bad", boost::json::value(std::move(bad)))
                      .set("last_check", textOrNull(v.lastCheck))
                      .set("error", textOrNull(v.error)));
}

}  // namespace

void addUpdateRoutes(http::Router& router, Updater& updater) {
  router.add("/update",
             [&updater](http::Request&, http::Reply& reply) { writeView(reply, updater.view()); });
  router.add(
      "/update/check",
      [&updater](http::Request&, http::Reply& reply) {
        // Looked at first because checkNow returns at once when updates are off, and the caller
        // would get a 200 for a check that did not run.
        const UpdateView before = updater.view();
        if (before.state == "off")
          return http::writeError(reply, 409, before.error.value_or(std::string(kUpdatesOff)));
        writeView(reply, updater.checkNow(kCheckAnswerWithin));
      },
      http::RouteRules{.postOnly = true});
  router.add(
      "/update/install",
      [&updater](http::Request&, http::Reply& reply) {
        auto answer = updater.installNow();
        if (auto* refused = std::get_if<InstallRefusal>(&answer)) {
          return http::writeError(reply, 409, refused->message);
        }
        writeView(reply, std::get<UpdateView>(answer));
        // The switch closes the port: it waits for this answer to have gone out.
        reply.afterSent = [&updater] { updater.replySent(); };
      },
      http::RouteRules{.postOnly = true});
}

}  // namespace dravok::update
