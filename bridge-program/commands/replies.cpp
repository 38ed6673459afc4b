#include "bridge-program/commands/replies.h"

#include "bridge-program/session/parse_int.h"

namespace dravok::kopru {

bj::object err(std::string_view message) {
  bj::object reply;
  reply["status"] = "error";
  reply["message"] = message;
  return reply;
}

bj::object restart(LockedSession& session, std::string_view message) {
  session.disconnect();
  bj::object reply = err(message);
  reply["restart"] = true;
  return reply;
}

void info(LockedSession& session, const ecr::Members& status, bj::object& reply) {
  reply["fiscal_id"] = status.FiscalId;
  reply["z_no"] = status.ZNum;
  reply["app_version"] = status.AppVersion;
  reply["ecr_mode"] = session.modeExplain(parseInt(status.EcrMode));
  reply["tran_status"] = session.tranStatusExplain(parseInt(status.TranStatus));
}

bj::object done(LockedSession& session, bj::object reply, std::string_view message) {
  // A fresh look at the register for the reply; the command itself has already succeeded.
  try {
    const CmdResult r = session.cmd(ecr::Tags::msgREQ_Ping, {});
    if (r.result == 0) info(session, r.response, reply);
  } catch (...) {
  }
  reply["status"] = "paid";
  reply["message"] = message;
  return reply;
}

std::string replyText(const bj::object& reply, std::string_view key) {
  const auto* v = reply.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace dravok::kopru
