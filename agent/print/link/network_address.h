#pragma once
// The address of a network receipt printer as the settings give it: "host:port", or "host" for
// the raw printing port 9100; the host a name or an IPv4 address.

#include <optional>
#include <string>
#include <string_view>

namespace dravok::print::link {

inline constexpr unsigned short kRawPrintingPort = 9100;

struct NetworkAddress {
  std::string host;
  unsigned short port = kRawPrintingPort;
};

// Nothing for anything else: a URL, a path, white space, an IPv6 address, a port that is no
// number from 1 to 65535.
std::optional<NetworkAddress> parseNetworkAddress(std::string_view text);

// "host:port".
std::string addressText(const NetworkAddress& address);

}  // namespace dravok::print::link
