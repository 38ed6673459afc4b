#include "bridge-program/journal/request_digest.h"

#include <algorithm>
#include <boost/uuid/detail/sha1.hpp>
#include <cstdio>
#include <vector>

#include "common/json/json_codec.h"

namespace dravok::kopru {

namespace bj = boost::json;

namespace {

void writeCanonical(std::string& out, const bj::value& value) {
  if (value.is_object()) {
    const bj::object& object = value.get_object();
    std::vector<const bj::key_value_pair*> members;
    for (const auto& member : object) members.push_back(&member);
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->key() < b->key(); });
    out.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out.push_back(',');
      writeJson(out, std::string_view(members[i]->key()));
      out.push_back(':');
      writeCanonical(out, members[i]->value());
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const bj::value& item : value.get_array()) {
      if (!first) out.push_back(',');
      first = false;
      writeCanonical(out, item);
    }
    out.push_back(']');
  } else {
    writeJson(out, value);
  }
}

}  // namespace

std::string canonicalJson(const bj::value& value) {
  std::string out;
  writeCanonical(out, value);
  return out;
}

std::string requestDigest(const bj::object& request) {
  bj::object identity = request;
  identity.erase("idempotency_key");
  identity.erase("cashier_pwd");
  const std::string text = canonicalJson(identity);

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
