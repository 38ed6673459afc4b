#pragma once
#include <string_view>

namespace dravok::instance {

// Compares two versions by their first three dot-separated components, each read as the number
// its leading decimal digits form (0 when it has none or is missing; a number too large for 64
// bits counts as the largest one). Returns -1, 0 or +1.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace dravok::instance
