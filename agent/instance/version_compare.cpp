#include "agent/instance/version_compare.h"

#include <cstdint>
#include <limits>

namespace dravok::instance {

namespace {

std::uint64_t componentValue(std::string_view part) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// The n-th (0-based) dot-separated component, empty when the text has fewer.
std::string_view component(std::string_view version, int n) {
  for (int k = 0; k < n; ++k) {
    const auto dot = version.find('.');
    if (dot == std::string_view::npos) return {};
    version.remove_prefix(dot + 1);
  }
  return version.substr(0, version.find('.'));
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
  for (int n = 0; n < 3; ++n) {
    const std::uint64_t x = componentValue(component(a, n));
    const std::uint64_t y = componentValue(component(b, n));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace dravok::instance
