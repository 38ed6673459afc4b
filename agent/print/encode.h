#pragma once
// Receipt text to printer bytes: one byte per character in the code page that the job selects,
// ASCII fallbacks for characters the code page lacks, "?" for everything else.

#include <cstdint>
#include <string>
#include <string_view>

namespace dravok::print {

// Bytes of `text` for the printer code page number `codepage`. Never fails; a byte that does not
// start valid UTF-8 becomes one "?".
std::string encode(std::string_view text, std::int64_t codepage);

// The same, appended to `out`.
void appendEncoded(std::string& out, std::string_view text, std::int64_t codepage);

}  // namespace dravok::print
