// Decoding parsed values into our records' fields, with strict types.
#include "common/json/json_codec.h"

#include <cmath>
#include <limits>

#include "common/text/utf.h"

namespace dravok {

namespace bj = boost::json;

namespace {
const char* kindName(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null:
      return "null";
    case bj::kind::bool_:
      return "bool";
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
      return "number";
    case bj::kind::string:
      return "string";
    case bj::kind::array:
      return "array";
    case bj::kind::object:
      return "object";
  }
  return "value";
}
}  // namespace

Error jsonTypeError(const bj::value& v, std::string_view target) {
  return Error{std::string("cannot decode JSON ") + kindName(v) + " into " + std::string(target)};
}

Status decodeJsonValue(const bj::value& v, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return jsonTypeError(v, "text");
  out = sanitizeUtf8(v.get_string());
  return {};
}

Status decodeJsonValue(const bj::value& v, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_bool()) return jsonTypeError(v, "bool");
  out = v.get_bool();
  return {};
}

Status decodeJsonValue(const bj::value& v, std::int64_t& out) {
  if (v.is_null()) return {};
  if (v.is_int64()) {
    out = v.get_int64();
    return {};
  }
  if (v.is_uint64() &&
      v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(v.get_uint64());
    return {};
  }
  // A fraction, an exponent or a number outside the 64-bit range is not an integer here.
  if (v.is_number()) return Error{"JSON number is not a 64-bit integer"};
  return jsonTypeError(v, "integer");
}

Status decodeJsonValue(const bj::value& v, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return jsonTypeError(v, "number");
  out = v.to_number<double>();
  return {};
}

Status decodeJsonValue(const bj::value& v, bj::object& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return jsonTypeError(v, "object");
  out = v.get_object();
  return {};
}

Status decodeJsonValue(const bj::value& v, bj::value& out) {
  out = v;
  return {};
}

}  // namespace dravok
