// One arbitrary library exchange, with the request fields and the response fields by name.
#include "bridge-program/commands/commands.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

bj::object raw(LockedSession& session, const bj::object& request, const ecr::Members&,
               bj::object reply) {
  const std::string tagText = textOr(request, "tag", "");
  const auto tag = ecr::tagFromText(tagText);
  if (!tag) throw BridgeError{"Bilinmeyen mesaj etiketi: " + tagText};

  ecr::Members record;
  if (const auto* fields = request.if_contains("fields"); fields && fields->is_object()) {
    for (const auto& entry : fields->get_object()) {
      // Only text fields can be set by name; other names are left alone.
      if (const auto* f = ecr::findTextField(entry.key()))
        record.*(f->member) = valueText(entry.value());
    }
  }

  const CmdResult r = session.cmd(*tag, record);
  reply["code"] = r.result;
  reply["status"] = r.result == 0 ? "paid" : "error";
  reply["message"] = session.errorExplain(r.result);
  for (const auto& f : ecr::membersTextFields()) {
    const std::string& value = r.response.*(f.member);
    if (!value.empty()) reply["resp_" + std::string(f.name)] = value;
  }
  return reply;
}

}  // namespace dravok::kopru
