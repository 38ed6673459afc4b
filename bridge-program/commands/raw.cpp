// One arbitrary library exchange, with the request fields and the response fields by name.
#include "bridge-program/commands/commands.h"
#include "bridge-program/commands/replies.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

CommandResult raw(LockedSession& session, const bj::object& request, const ecr::Members&,
                  Reply reply) {
  const std::string tagText = textOr(request, "tag", "");
  const auto tag = ecr::tagFromText(tagText);
  if (!tag) return bridgeError("Bilinmeyen mesaj etiketi: " + tagText);

  ecr::Members record;
  if (const auto* fields = request.if_contains("fields"); fields && fields->is_object()) {
    for (const auto& entry : fields->get_object()) {
      // Only text fields can be set by name; other names are left alone.
      if (const auto* f = ecr::findTextField(entry.key()))
        record.*(f->member) = valueText(entry.value());
    }
  }

  const auto r = session.cmd(*tag, record);
  if (!r) return r.error();
  reply.fields["code"] = r->result;
  reply.outcome = r->result == 0 ? Outcome::paid : Outcome::error;
  reply.message = session.errorExplain(r->result);
  for (const auto& f : ecr::membersTextFields()) {
    const std::string& value = r->response.*(f.member);
    if (!value.empty()) reply.fields["resp_" + std::string(f.name)] = value;
  }
  return reply;
}

}  // namespace dravok::kopru
