#pragma once
// What the front decides on a request's head, before any of its body is read: an answer given
// on the head alone, or the route whose handler gets the request and how much of its body.

#include <cstddef>
#include <functional>
#include <variant>

#include "agent/http/message.h"

namespace dravok::http {

// How a route is served, set where it is added.
struct RouteRules {
  // The most of its body the handler reads; that much is read before a worker takes it.
  std::size_t bodyLimit = 0;
  // Any method but POST is answered 405 "POST gerekli" on the head, its body left unread.
  bool postOnly = false;
  // Its handling never waits (no device, no file, no body): answered on the I/O thread itself,
  // so it is served even while every worker waits on a device.
  bool onIoThread = false;
  // Browsers may send it DELETE too: the preflight's allowed methods name it.
  bool alsoDelete = false;
};

struct Route {
  Handler handler;
  RouteRules rules;
};

// A refused Host or origin, a preflight, a redirect or a missing route is answered at once;
// anything else goes to its route.
using HeadDecision = std::variant<Reply, Route>;
using HeadPhase = std::function<HeadDecision(const Request&)>;

}  // namespace dravok::http
