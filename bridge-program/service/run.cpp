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

bj::object run(LockedSession& session, const bj::object& request) {
  const std::string action = textOr(request, "action", "test");
  const Command command = findCommand(action);
  return runCommand(session, request,
                    [&](LockedSession& s, const bj::object& r, const ecr::Members& status,
                        bj::object reply) -> bj::object {
                      if (!command) return err("Bilinmeyen işlem: " + action);
                      return command(s, r, status, std::move(reply));
                    });
}

bj::object runCommand(LockedSession& session, const bj::object& request,
                      const CommandFunction& command) {
  const std::string action = textOr(request, "action", "test");
  session.beginRequest();
  std::string line = "istek: " + action;
  if (action == "sale") {
    line += " " + textOr(request, "method", "") + " " + textOr(request, "amount", "") + " TL";
  }
  session.log(line);

  if (action == "release") return release(session);
  if (action == "pair") session.disconnect();

  if (auto message = session.connect(request)) return restart(session, *message);
  ecr::Members status;
  try {
    status = session.pingOrReconnect(request);
  } catch (const CmdException& e) {
    return restart(session, e.message);
  }
  bj::object reply;
  info(session, status, reply);
  try {
    return command(session, request, status, std::move(reply));
  } catch (const CmdException& e) {
    return err(e.message);
  }
}

}  // namespace dravok::kopru
