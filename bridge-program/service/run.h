#pragma once
// One request: connect, ask the register's status, then the action's command.

#include <boost/json.hpp>
#include <functional>
#include <string_view>

#include "bridge-program/commands/commands.h"
#include "bridge-program/service/bridge_request.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// Answers one request. The register's refusals and a connection that cannot be made are
// answered in the reply; only a failure of the library itself (Kind::library) ends it without
// one, for the caller to answer as the bridge's error.
CommandResult run(LockedSession& session, const BridgeRequest& request);

using CommandFunction =
    std::function<CommandResult(LockedSession&, const bj::object&, const ecr::Members&, Reply)>;
// What run does around a command: the connection and the status query every command starts
// with, then this command (given the request's object) instead of the action's own.
CommandResult runCommand(LockedSession& session, const BridgeRequest& request,
                         const CommandFunction& command);

// The action's command; nullptr for an action there is none for.
Command findCommand(std::string_view action);

}  // namespace dravok::kopru
