#include "bridge-program/commands/replies.h"

#include "bridge-program/session/parse_int.h"

namespace dravok::kopru {

Reply err(std::string_view message) {
  return Reply{Outcome::error, std::string(message)};
}

Reply bridgeError(std::string_view message) {
  return err("Köprü hatası: " + std::string(message));
}

Reply replyOf(CommandResult answered) {
  return answered ? std::move(*answered) : bridgeError(answered.error().message);
}

Reply restart(LockedSession& session, std::string_view message) {
  session.disconnect();
  Reply reply = err(message);
  reply.restart = true;
  return reply;
}

void info(LockedSession& session, const ecr::Members& status, Reply& reply) {
  bj::object& fields = reply.fields;
  fields["fiscal_id"] = status.FiscalId;
  fields["z_no"] = status.ZNum;
  fields["app_version"] = status.AppVersion;
  fields["ecr_mode"] = session.modeExplain(parseInt(status.EcrMode));
  fields["tran_status"] = session.tranStatusExplain(parseInt(status.TranStatus));
}

Reply done(LockedSession& session, Reply reply, std::string_view message) {
  // A fresh look at the register for the reply; the command itself has already succeeded.
  if (const auto r = session.cmd(ecr::Tags::msgREQ_Ping, {}); r && r->result == 0) {
    info(session, r->response, reply);
  }
  reply.outcome = Outcome::paid;
  reply.message = message;
  return reply;
}

std::string replyText(const bj::object& reply, std::string_view key) {
  const auto* v = reply.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace dravok::kopru
