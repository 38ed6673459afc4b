#include "agent/core/core_routes.h"

#include <chrono>
#include <thread>

#include "agent/core/agent_address.h"
#include "agent/core/logger.h"
#include "agent/http/json_reply.h"
#include "common/version.h"

namespace dravok::core {

namespace {

void ping(http::Request&, http::Reply& reply) {
  http::writeJSON(reply, 200,
                  JsonMap().set("name", kProductName).set("ok", true).set("version", kVersion));
}

}  // namespace

void addAgentRoutes(http::Router& router, QuitActions quit) {
  // Answered by constants alone, on the I/O thread: found even while every worker waits.
  router.add("/ping", ping, http::RouteRules{.onIoThread = true});
  router.add(
      "/quit",
      [quit = std::move(quit)](http::Request& request, http::Reply& reply) {
        logLine("kapatma isteği alındı (" + request.remoteAddress + ")");
        quit.stopBridge();
        http::writeJSON(reply, 200, JsonMap().set("ok", true).set("version", kVersion));
        // The listener stays open: ending the process frees the port, after the reply has left.
        std::thread([exit = quit.exitProcess] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          exit();
        }).detach();
      },
      http::RouteRules{.postOnly = true});
}

}  // namespace dravok::core
