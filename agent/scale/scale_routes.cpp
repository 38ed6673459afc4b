// Scale endpoints: the serial port list and one weight reading.
#include "agent/core/json_reply.h"
#include "agent/core/routes.h"
#include "agent/scale/scale_read.h"
#include "agent/scale/serial_port.h"

namespace dravok {

namespace {

constexpr std::size_t kScaleBodyLimit = 65536;

SerialPorts& portsOf(AgentServices& services) {
  return services.serial ? *services.serial : systemSerialPorts();
}

}  // namespace

void scaleHandlers(http::Router& router, AgentServices& services) {
  router.add("/scale/ports", [&services](http::Request&, http::Reply& reply) {
    auto ports = listSerialPorts(portsOf(services));
    if (!ports) {
      http::writeError(reply, 500, "Portlar okunamadı: " + ports.error().message);
      return;
    }
    http::writeJSON(reply, 200, json::Map().set("ok", true).set("ports", *ports));
  });

  router.add("/scale/read", [&services](http::Request& request, http::Reply& reply) {
    // A body whose object does not end within the limit fails to decode, like a malformed one.
    const http::BodyRead body = request.readBody(kScaleBodyLimit);
    ScaleConfig settings;
    if (body.failed || !json::decode(body.data, settings) || settings.Port.empty()) {
      http::writeError(reply, 400, "Terazi portu seçilmedi");
      return;
    }
    const ScaleResult result = readScale(portsOf(services), settings);
    http::writeJSON(reply, result.OK ? 200 : 500, result);
  });
}

}  // namespace dravok
