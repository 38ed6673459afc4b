#pragma once
// The digest a journal keeps of a request instead of the request itself.

#include <string>
#include <string_view>

namespace dravok {

// "sha1:" and the SHA-1 of the text in hexadecimal: equal texts, equal digests.
std::string sha1Digest(std::string_view text);

}  // namespace dravok
