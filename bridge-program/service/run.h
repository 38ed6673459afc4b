#pragma once
// One request: connect, ask the register's status, then the action's command.

#include <boost/json.hpp>
#include <functional>
#include <string_view>

#include "bridge-program/commands/commands.h"
#include "bridge-program/service/bridge_request.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// Answers one request; errors other than terminal-command failures travel up.
bj::object run(LockedSession& session, const BridgeRequest& request);

using CommandFunction =
    std::function<bj::object(LockedSession&, const bj::object&, const ecr::Members&, bj::object)>;
// What run does around a command: the connection and the status query every command starts
// with, then this command (given the request's object) instead of the action's own.
bj::object runCommand(LockedSession& session, const BridgeRequest& request,
                      const CommandFunction& command);

// The action's command; nullptr for an action there is none for.
Command findCommand(std::string_view action);

}  // namespace dravok::kopru
