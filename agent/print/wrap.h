#pragma once
// Splits the text of one receipt line into pieces that fit the paper width in characters
// (code points; a byte that does not start valid UTF-8 counts as one). Only the plain space
// breaks lines and only it is trimmed at a break.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravok::print {

// Always at least one piece; a piece may be empty.
std::vector<std::string> wrap(std::string_view text, std::int64_t width);

// The same pieces as views, without allocating per piece: they point into `text` or, when the
// text holds carriage returns, into `scratch`. `offsets` is working space.
void wrapInto(std::string_view text, std::int64_t width, std::string& scratch,
              std::vector<std::size_t>& offsets, std::vector<std::string_view>& pieces);

}  // namespace dravok::print
