#include "bridge-program/session/request_text.h"

#include "common/json/json_codec.h"
#include "common/text/utf.h"

namespace dravok::kopru {

std::string valueText(const bj::value& v) {
  std::string out;
  switch (v.kind()) {
    case bj::kind::string:
      return sanitizeUtf8(v.get_string());
    case bj::kind::bool_:
      return v.get_bool() ? "true" : "false";
    case bj::kind::double_:
      writeJson(out, v.get_double());
      return out;
    case bj::kind::null:
      return out;
    default:
      writeJson(out, v);
      return out;
  }
}

std::optional<std::string> findText(const bj::object& request, std::string_view key) {
  const auto it = request.find(key);
  if (it == request.end() || it->value().is_null()) return std::nullopt;
  return valueText(it->value());
}

std::string textOr(const bj::object& request, std::string_view key, std::string_view def) {
  auto text = findText(request, key);
  return text ? std::move(*text) : std::string(def);
}

}  // namespace dravok::kopru
