#include "bridge-program/service/bridge_request.h"

#include "bridge-program/session/request_text.h"
#include "common/journal/keyed_actions.h"
#include "common/json/json_codec.h"

namespace dravok::kopru {

BridgeRequest bridgeRequest(boost::json::object body) {
  BridgeRequest request;
  request.action = textOr(body, "action", "test");
  if (journal::keyApplies(request.action)) {
    const boost::json::value* key = body.if_contains("idempotency_key");
    if (key != nullptr && key->is_string()) request.key = std::string(key->get_string());
  }
  request.body = std::move(body);
  return request;
}

Result<BridgeRequest> decodeRequest(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return parsed.error();
  boost::json::object body;
  if (!parsed->is_null()) {
    if (auto status = decodeJsonValue(*parsed, body); !status) return status.error();
  }
  return bridgeRequest(std::move(body));
}

}  // namespace dravok::kopru
