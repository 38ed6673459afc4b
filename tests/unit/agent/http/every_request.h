#pragma once
// Fronts for the tests of the server and its connections: every request to one handler, and a
// request whose body is at hand taken through a front as a connection takes it.

#include <cstddef>
#include <functional>
#include <utility>
#include <variant>

#include "agent/http/route.h"

namespace dravok::http {

// Every request goes to `handler`, which gets its body up to `bodyLimit`; the ones `onIoThread`
// picks are answered on the I/O thread.
inline HeadPhase everyRequestTo(Handler handler, std::size_t bodyLimit = 0,
                                std::function<bool(const Request&)> onIoThread = {}) {
  return [handler = std::move(handler), bodyLimit,
          onIoThread = std::move(onIoThread)](const Request& request) -> HeadDecision {
    return Route{handler, RouteRules{.bodyLimit = bodyLimit,
                                     .onIoThread = onIoThread && onIoThread(request)}};
  };
}

// The front's answer on the head, or its route's handler run on the request.
inline Reply serveThrough(const HeadPhase& phase, Request& request) {
  HeadDecision decision = phase(request);
  if (Reply* answer = std::get_if<Reply>(&decision)) return std::move(*answer);
  Reply reply;
  std::get<Route>(decision).handler(request, reply);
  return reply;
}

}  // namespace dravok::http
