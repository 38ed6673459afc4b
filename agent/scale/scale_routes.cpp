#include "agent/scale/scale_routes.h"

#include "agent/http/json_reply.h"
#include "agent/scale/scale_read.h"
#include "agent/scale/serial_port.h"

namespace dravok::scale {

namespace {
constexpr std::size_t kScaleBodyLimit = 65536;
}  // namespace

void addScaleRoutes(http::Router& router, ScaleReader& scale) {
  router.add("/scale/ports", [&scale](http::Request&, http::Reply& reply) {
    auto list = listSerialPorts(scale.ports());
    if (!list) {
      http::writeError(reply, 500, "Portlar okunamadı: " + list.error().message);
      return;
    }
    http::writeJSON(reply, 200, JsonMap().set("ok", true).set("ports", *list));
  });

  router.add(
      "/scale/read",
      [&scale](http::Request& request, http::Reply& reply) {
        // A body whose object does not end within the limit fails to decode, like a malformed one.
        const http::BodyRead body = request.readBody(kScaleBodyLimit);
        ScaleConfig settings;
        if (body.failed || !decodeJson(body.data, settings) || settings.port.empty()) {
          http::writeError(reply, 400, "Terazi portu seçilmedi");
          return;
        }
        const ScaleResult result = scale.read(settings);
        http::writeJSON(reply, result.ok ? 200 : 500, result);
      },
      kScaleBodyLimit);
}

}  // namespace dravok::scale
