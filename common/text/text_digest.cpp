#include "common/text/text_digest.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstdio>

namespace dravok {

std::string sha1Digest(std::string_view text) {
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

}  // namespace dravok
