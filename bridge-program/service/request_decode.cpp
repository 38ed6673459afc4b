#include "bridge-program/service/request_decode.h"

#include "bridge-program/session/cmd_exception.h"
#include "common/json/json_codec.h"

namespace dravok::kopru {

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

}  // namespace dravok::kopru
