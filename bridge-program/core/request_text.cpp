#include "bridge-program/core/request_text.h"

#include "common/json_codec.h"
#include "common/utf.h"

namespace kopru {

std::string ValueText(const bj::value& v) {
  std::string out;
  switch (v.kind()) {
    case bj::kind::string:
      return dravok::utf::sanitize(v.get_string());
    case bj::kind::bool_:
      return v.get_bool() ? "true" : "false";
    case bj::kind::double_:
      dravok::json::writeNumber(out, v.get_double());
      return out;
    case bj::kind::null:
      return out;
    default:
      dravok::json::writeValue(out, v);
      return out;
  }
}

std::optional<std::string> FindText(const bj::object& request, std::string_view key) {
  const auto it = request.find(key);
  if (it == request.end() || it->value().is_null()) return std::nullopt;
  return ValueText(it->value());
}

std::string TextOr(const bj::object& request, std::string_view key, std::string_view def) {
  auto text = FindText(request, key);
  return text ? std::move(*text) : std::string(def);
}

}  // namespace kopru
