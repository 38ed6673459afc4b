#pragma once
// One request: connect, ask the register's status, then the action's command.

#include <boost/json.hpp>

#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// Answers one request; errors other than terminal-command failures travel up.
bj::object run(LockedSession& session, const bj::object& request);

}  // namespace dravok::kopru
