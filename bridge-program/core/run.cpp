#include "bridge-program/core/run.h"

#include <string_view>
#include <utility>

#include "bridge-program/core/commands.h"
#include "bridge-program/core/replies.h"
#include "bridge-program/core/request_text.h"
#include "bridge-program/core/sale.h"

namespace dravok::bridge {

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

Command findCommand(std::string_view action) {
  for (const auto& [name, command] : kCommands) {
    if (name == action) return command;
  }
  return nullptr;
}

}  // namespace

bj::object run(LockedSession& session, const bj::object& request) {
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

  const Command command = findCommand(action);
  if (!command) return err("Bilinmeyen işlem: " + action);
  try {
    return command(session, request, status, std::move(reply));
  } catch (const CmdException& e) {
    return err(e.message);
  }
}

}  // namespace dravok::bridge
