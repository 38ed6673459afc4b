// The "/" entry. Until the full status page is built, "/" shows a short page and every other
// unmatched path gets the plain 404 text.
#include "agent/core/routes.h"
#include "agent/core/version.h"

namespace dravok {

http::Handler statusHandler(AgentServices&) {
  return [](http::Request& request, http::Reply& reply) {
    if (request.path != "/") {
      reply.status = 404;
      reply.setHeader("Content-Type", "text/plain; charset=utf-8");
      reply.setHeader("X-Content-Type-Options", "nosniff");
      reply.body = "404 page not found\n";
      return;
    }
    reply.setHeader("Content-Type", "text/html; charset=utf-8");
    reply.body = std::string("<!doctype html><html lang=\"tr\"><meta charset=\"utf-8\">") +
                 "<title>Talvoren Nimbrel</title><h1>Talvoren Nimbrel <small>" + kVersion +
                 "</small></h1><p class=\"ok\">Çalışıyor (" + kAgentAddress + ")</p>";
  };
}

}  // namespace dravok
