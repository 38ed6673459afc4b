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

}  // namespace

Command findCommand(std::string_view action) {
  for (const auto& [name, command] : kCommands) {
    if (name == action) return command;
  }
  return nullptr;
}

bj::object run(LockedSession& session, const BridgeRequest& request) {
  const Command command = findCommand(request.action);
  return runCommand(session, request,
                    [&](LockedSession& s, const bj::object& body, const ecr::Members& status,
                        bj::object reply) -> bj::object {
                      if (!command) return err("Bilinmeyen işlem: " + request.action);
                      return command(s, body, status, std::move(reply));
                    });
}

bj::object runCommand(LockedSession& session, const BridgeRequest& request,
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

  if (auto message = session.connect(body)) return restart(session, *message);
  ecr::Members status;
  try {
    status = session.pingOrReconnect(body);
  } catch (const CmdException& e) {
    return restart(session, e.message);
  }
  bj::object reply;
  info(session, status, reply);
  try {
    return command(session, body, status, std::move(reply));
  } catch (const CmdException& e) {
    return err(e.message);
  }
}

}  // namespace dravok::kopru
