// Printer endpoints: not registered yet.
#include "agent/core/routes.h"

namespace dravok {

void printHandlers(http::Router&, AgentServices&) {}

}  // namespace dravok
