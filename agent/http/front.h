#pragma once
// The agent's decision on each request's head, in the order of nginx's phases: the Host check,
// then the origin guard (refusals and preflights answered there), then the route table, looked
// up once. A refused request is answered before any of its body is read.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/http/route.h"
#include "agent/http/router.h"

namespace dravok::http {

// Sees each routed request's route before its handler is wrapped with the cross-origin headers:
// it may wrap the handler (to count it), or answer the request at once instead, and that answer
// gets the headers as a route's own would.
using RouteHook = std::function<std::optional<Reply>(const Request&, Route&)>;

// `origins` is read on every request and must outlive the phase.
HeadPhase frontPhase(std::shared_ptr<const Router> router, const std::vector<std::string>& origins,
                     RouteHook hook = {});

}  // namespace dravok::http
