// One request: connect, ask the register's status, then the action's handler.
#include <string_view>
#include <utility>

#include "bridge-program/core/commands.h"
#include "bridge-program/core/pos_kopru.h"
#include "bridge-program/core/request_text.h"
#include "bridge-program/core/sale.h"

namespace kopru {

namespace {

constexpr std::pair<std::string_view, Handler> kActions[] = {
    {"test", ConnectionReport},
    {"status", ConnectionReport},
    {"pair", PairReport},
    {"admin", Admin},
    {"cashier", Cashier},
    {"singleread", SingleRead},
    {"cancel", Cancel},
    {"xreport", XReport},
    {"zreport", ZReport},
    {"raw", Raw},
    {"sale", Sale},
};

Handler Find(std::string_view action) {
  for (const auto& [name, handler] : kActions) {
    if (name == action) return handler;
  }
  return nullptr;
}

}  // namespace

bj::object PosKopru::Run(const bj::object& request) {
  const std::string action = TextOr(request, "action", "test");
  lastUse = Now();
  std::string line = "istek: " + action;
  if (action == "sale") {
    line += " " + TextOr(request, "method", "") + " " + TextOr(request, "amount", "") + " TL";
  }
  Log(line);

  if (action == "release") return Release(*this);
  if (action == "pair") Disconnect();

  if (auto message = Connect(request)) return Restart(*message);
  pos::Members status;
  try {
    status = PingOrReconnect(request);
  } catch (const CmdException& e) {
    return Restart(e.message);
  }
  bj::object reply;
  Info(status, reply);

  const Handler handler = Find(action);
  if (!handler) return Err("Bilinmeyen işlem: " + action);
  try {
    return handler(*this, request, status, std::move(reply));
  } catch (const CmdException& e) {
    return Err(e.message);
  }
}

}  // namespace kopru
