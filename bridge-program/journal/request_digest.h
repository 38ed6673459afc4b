#pragma once
// What makes two requests under one key the same request: a digest of the request's canonical
// JSON (as the JSON writer writes it: object keys in ascending byte order at every depth,
// compact, numbers in their shortest form), leaving out the key itself and the cashier's password,
// which the digest must not betray and which changes nothing that is sold.

#include <boost/json.hpp>
#include <string>

namespace dravok::kopru {

// "sha1:" and 40 lower-case hexadecimal digits.
std::string requestDigest(const boost::json::object& request);

}  // namespace dravok::kopru
