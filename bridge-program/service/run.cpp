#include "bridge-program/service/run.h"

#include <string_view>
#include <utility>

#include "bridge-program/commands/commands.h"
#include "bridge-program/commands/replies.h"
#include "bridge-program/sale/sale.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

namespace {

constexpr std::pair<std::string_view, Command> kCommands[] = {
    {"test", connectionReport},
    {"status", connectionReport},
    {"pair", pairReport},
    {"admin", admin},
    {"cashier", cashier},
    {"singleread", singleRead},
    {"cancel", cancel},
    {"xreport", xReport},
    {"zreport", zReport},
    {"raw", raw},
    {"sale", sale},
};

// A connection that cannot be made asks for a fresh bridge; a library that fails ends the
// request as it is.
CommandResult notConnected(LockedSession& session, const CmdFailure& failure) {
  if (failure.kind == CmdFailure::Kind::library) return failure;
  return restart(session, failure.message);
}

}  // namespace

Command findCommand(std::string_view action) {
  for (const auto& [name, command] : kCommands) {
    if (name == action) return command;
  }
  return nullptr;
}

CommandResult run(LockedSession& session, const BridgeRequest& request) {
  const Command command = findCommand(request.action);
  return runCommand(session, request,
                    [&](LockedSession& s, const bj::object& body, const ecr::Members& status,
                        Reply reply) -> CommandResult {
                      if (!command) return err("Bilinmeyen işlem: " + request.action);
                      return command(s, body, status, std::move(reply));
                    });
}

CommandResult runCommand(LockedSession& session, const BridgeRequest& request,
                         const CommandFunction& command) {
  const bj::object& body = request.body;
  session.beginRequest();
  std::string line = "istek: " + request.action;
  if (request.action == "sale") {
    line += " " + textOr(body, "method", "") + " " + textOr(body, "amount", "") + " TL";
  }
  session.log(line);

  if (request.action == "release") return release(session);
  if (request.action == "pair") session.disconnect();

  if (CmdStatus connected = session.connect(body); !connected) {
    return notConnected(session, connected.error());
  }
  const auto status = session.pingOrReconnect(body);
  if (!status) return notConnected(session, status.error());
  Reply reply;
  info(session, *status, reply);
  auto answered = command(session, body, *status, std::move(reply));
  if (!answered && answered.error().kind != CmdFailure::Kind::library) {
    return err(answered.error().message);
  }
  return answered;
}

}  // namespace dravok::kopru
