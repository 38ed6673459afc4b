// The shapes every handler answers with.
#include <exception>

#include "bridge-program/core/parse_int.h"
#include "bridge-program/core/pos_kopru.h"

namespace kopru {

bj::object PosKopru::Err(std::string_view message) {
  bj::object reply;
  reply["status"] = "error";
  reply["message"] = message;
  return reply;
}

bj::object PosKopru::Restart(std::string_view message) {
  Disconnect();
  bj::object reply = Err(message);
  reply["restart"] = true;
  return reply;
}

void PosKopru::Info(const pos::Members& status, bj::object& reply) {
  reply["fiscal_id"] = status.FiscalId;
  reply["z_no"] = status.ZNum;
  reply["app_version"] = status.AppVersion;
  reply["ecr_mode"] = ModeExplain(ParseInt(status.EcrMode));
  reply["tran_status"] = TranStatusExplain(ParseInt(status.TranStatus));
}

bj::object PosKopru::Done(bj::object reply, std::string_view message) {
  // A fresh look at the register for the reply; the command itself has already succeeded.
  try {
    const CmdResult r = Cmd(pos::Tags::msgREQ_Ping, {});
    if (r.result == 0) Info(r.response, reply);
  } catch (...) {
  }
  reply["status"] = "paid";
  reply["message"] = message;
  return reply;
}

}  // namespace kopru
