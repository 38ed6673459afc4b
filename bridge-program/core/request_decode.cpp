#include "bridge-program/core/request_decode.h"

#include "bridge-program/core/cmd_exception.h"
#include "common/json_codec.h"

namespace dravok::bridge {

boost::json::object decodeRequest(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) throw BridgeError{parsed.error().message};
  if (parsed->is_null()) return {};
  boost::json::object request;
  if (auto status = decodeJsonValue(*parsed, request); !status) {
    throw BridgeError{status.error().message};
  }
  return request;
}

}  // namespace dravok::bridge
