#include "bridge-program/journal/request_digest.h"

#include "common/json/json_codec.h"
#include "common/text/text_digest.h"

namespace dravok::kopru {

namespace bj = boost::json;

std::string requestDigest(const bj::object& request) {
  bj::object identity = request;
  identity.erase("idempotency_key");
  identity.erase("cashier_pwd");
  // The JSON writer sorts object keys at every depth and writes numbers in their shortest form.
  std::string text;
  writeJson(text, identity);
  return sha1Digest(text);
}

}  // namespace dravok::kopru
