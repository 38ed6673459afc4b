#pragma once
#include "agent/core/config.h"
#include "agent/core/http.h"
#include "agent/core/router.h"
#include "agent/core/services.h"

namespace dravok {

// The whole route table inside the origin guard.
http::Handler handler(AgentServices& services, const Config& c = config());

// The table without the guard, for tests of single routes.
http::Router buildRouter(AgentServices& services);

// Routes of the agent itself.
void pingHandler(http::Request& request, http::Reply& reply);
http::Handler quitHandler(AgentServices& services);

// The "/" entry: the status page for "/", 404 for every other unmatched path.
http::Handler statusHandler(AgentServices& services);

// Route groups of the other areas.
void printHandlers(http::Router& router, AgentServices& services);
void scaleHandlers(http::Router& router, AgentServices& services);

}  // namespace dravok
