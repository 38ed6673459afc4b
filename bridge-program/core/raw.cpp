// One arbitrary library exchange, with the request fields and the response fields by name.
#include "bridge-program/core/commands.h"
#include "bridge-program/core/request_text.h"

namespace kopru {

bj::object Raw(PosKopru& k, const bj::object& request, const pos::Members&, bj::object reply) {
  const std::string tagText = TextOr(request, "tag", "");
  const auto tag = pos::tagFromText(tagText);
  if (!tag) throw BridgeError{"Bilinmeyen mesaj etiketi: " + tagText};

  pos::Members record;
  if (const auto* fields = request.if_contains("fields"); fields && fields->is_object()) {
    for (const auto& entry : fields->get_object()) {
      // Only text fields can be set by name; other names are left alone.
      if (const auto* f = pos::findTextField(entry.key()))
        record.*(f->member) = ValueText(entry.value());
    }
  }

  const CmdResult r = k.Cmd(*tag, record);
  reply["code"] = r.result;
  reply["status"] = r.result == 0 ? "paid" : "error";
  reply["message"] = k.ErrorExplain(r.result);
  for (const auto& f : pos::membersTextFields()) {
    const std::string& value = r.response.*(f.member);
    if (!value.empty()) reply["resp_" + std::string(f.name)] = value;
  }
  return reply;
}

}  // namespace kopru
