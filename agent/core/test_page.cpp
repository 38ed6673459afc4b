// "/deneme": the technician's test page, served by the agent itself with the web application's
// client module beside it, so that a till is tried without anything else installed.
#include <cstddef>
#include <string_view>

#include "agent/core/core_routes.h"
#include "agent/http/json_reply.h"
#include "agent/http/origin_guard.h"

// Labels around the embedded bytes, from test_page_files.S.
extern "C" {
extern const char dravok_test_page_begin[];
extern const char dravok_test_page_end[];
extern const char dravok_client_module_begin[];
extern const char dravok_client_module_end[];
}

namespace dravok::core {

namespace {

std::string_view between(const char* begin, const char* end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The page opens the cash drawer: it is served to this computer's own pages only, and never
// inside another site's frame, where a click meant for that site could land on its buttons.
http::Handler served(std::string_view bytes, const char* contentType) {
  return [bytes, contentType](http::Request& request, http::Reply& reply) {
    const std::string origin = request.header("Origin");
    if (!origin.empty() && !http::allowedOrigin(origin, {})) {
      http::writeError(reply, 403, "Bu sayfa yalnızca bu bilgisayardan açılır");
      return;
    }
    reply.status = 200;
    reply.setHeader("Content-Type", contentType);
    reply.setHeader("Cache-Control", "no-store");
    reply.setHeader("Content-Security-Policy", "frame-ancestors 'none'");
    reply.setHeader("X-Frame-Options", "DENY");
    reply.setHeader("X-Content-Type-Options", "nosniff");
    reply.body = std::string(bytes);
  };
}

}  // namespace

std::string_view testPageHtml() {
  return between(dravok_test_page_begin, dravok_test_page_end);
}

std::string_view clientModule() {
  return between(dravok_client_module_begin, dravok_client_module_end);
}

void addTestPageRoutes(http::Router& router) {
  // Constants alone: answered on the I/O thread, even while every worker waits on a device.
  router.add("/deneme", served(testPageHtml(), "text/html; charset=utf-8"),
             http::RouteRules{.onIoThread = true});
  router.add("/deneme/nimbrel.js", served(clientModule(), "text/javascript; charset=utf-8"),
             http::RouteRules{.onIoThread = true});
}

}  // namespace dravok::core
