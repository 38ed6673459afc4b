#include "agent/http/front.h"

#include "agent/http/host_guard.h"
#include "agent/http/origin_guard.h"

namespace dravok::http {

HeadPhase frontPhase(std::shared_ptr<const Router> router, const std::vector<std::string>& origins,
                     RouteHook hook) {
  return [router = std::move(router), &origins,
          hook = std::move(hook)](const Request& request) -> HeadDecision {
    if (auto refused = refuseHost(request)) return std::move(*refused);
    OriginCheck origin = checkOrigin(request, origins);
    // A route that browsers may send DELETE says so in the methods its cross-origin headers
    // allow, its preflight's included.
    if (!origin.crossOrigin.empty() && router->allowsDelete(request.path)) {
      allowDelete(origin);
    }
    if (origin.answer) return std::move(*origin.answer);
    HeadDecision decision = router->route(request);
    if (Route* route = std::get_if<Route>(&decision); route && hook) {
      if (auto answer = hook(request, *route)) decision = std::move(*answer);
    }
    // A redirect or a 404 to an allowed origin carries its cross-origin headers as a route's
    // reply does.
    if (Reply* answer = std::get_if<Reply>(&decision)) {
      Reply reply;
      for (const auto& [name, value] : origin.crossOrigin) reply.setHeader(name, value);
      reply.status = answer->status;
      for (const auto& [name, value] : answer->headers) reply.setHeader(name, value);
      reply.body = std::move(answer->body);
      return reply;
    }
    Route& route = std::get<Route>(decision);
    if (!origin.crossOrigin.empty()) {
      // Set before the handler runs, as a handler may replace one of them.
      route.handler = [inner = std::move(route.handler), headers = std::move(origin.crossOrigin)](
                          Request& rq, Reply& rp) {
        for (const auto& [name, value] : headers) rp.setHeader(name, value);
        inner(rq, rp);
      };
    }
    return decision;
  };
}

}  // namespace dravok::http
