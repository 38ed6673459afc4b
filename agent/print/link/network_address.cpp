#include "agent/print/link/network_address.h"

#include <charconv>

namespace dravok::print::link {

namespace {

bool hostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// A host name of labels of letters, digits and hyphens (an IPv4 address is one too).
bool validHost(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
  std::size_t label = 0;
  for (const char c : host) {
    if (!hostCharacter(c)) return false;
    label = c == '.' ? 0 : label + 1;
    if (label > 63) return false;
  }
  return host.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<NetworkAddress> parseNetworkAddress(std::string_view text) {
  NetworkAddress address;
  const auto colon = text.rfind(':');
  std::string_view host = text;
  if (colon != std::string_view::npos) {
    const std::string_view port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      return std::nullopt;
    }
    address.port = static_cast<unsigned short>(value);
    host = text.substr(0, colon);
  }
  if (!validHost(host)) return std::nullopt;
  address.host = std::string(host);
  return address;
}

std::string addressText(const NetworkAddress& address) {
  return address.host + ":" + std::to_string(address.port);
}

}  // namespace dravok::print::link
