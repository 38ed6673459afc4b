#include "bridge-program/journal/request_digest.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstdio>

#include "common/json/json_codec.h"

namespace dravok::kopru {

namespace bj = boost::json;

std::string requestDigest(const bj::object& request) {
  bj::object identity = request;
  identity.erase("idempotency_key");
  identity.erase("cashier_pwd");
  // The JSON writer sorts object keys at every depth and writes numbers in their shortest form.
  std::string text;
  writeJson(text, identity);

  boost::uuids::detail::sha1 sha;
  sha.process_bytes(text.data(), text.size());
  boost::uuids::detail::sha1::digest_type words;
  sha.get_digest(words);
  std::string out = "sha1:";
  for (const unsigned word : words) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", word);
    out += hex;
  }
  return out;
}

}  // namespace dravok::kopru
