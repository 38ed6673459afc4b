// Scale endpoints: not registered yet.
#include "agent/core/routes.h"

namespace dravok {

void scaleHandlers(http::Router&, AgentServices&) {}

}  // namespace dravok
