#pragma once
// Receipt text to printer bytes: one byte per character in the code page that the job selects,
// ASCII fallbacks for characters the code page lacks, "?" for everything else. Each character
// printed as something else than itself is counted, so that the reply can say so.

#include <cstdint>
#include <string>
#include <string_view>

namespace dravok::print {

// Bytes of `text` for the printer code page number `codepage`. Never fails; a byte that does not
// start valid UTF-8 becomes one "?". `replaced`, when given, grows by the characters the code
// page could not hold (printed as a look-alike, "?" or a spelled-out form such as "TL" for ₺).
std::string encode(std::string_view text, std::int64_t codepage, std::size_t* replaced = nullptr);

// The same, appended to `out`; answers how many characters were replaced.
std::size_t appendEncoded(std::string& out, std::string_view text, std::int64_t codepage);

}  // namespace dravok::print
