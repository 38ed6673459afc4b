#include "agent/http/host_guard.h"

#include <string>
#include <vector>

#include "agent/http/json_reply.h"
#include "common/text/ascii.h"

namespace dravok::http {

namespace {

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool allowedHost(std::string_view host) {
  std::string_view name = host;
  // The port follows the last colon, except inside the brackets of an IPv6 address.
  const auto colon = host.rfind(':');
  if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || !allDigits(port)) return false;
    name = host.substr(0, colon);
  }
  return name == "127.0.0.1" || name == "[::1]" || equalsIgnoreAsciiCase(name, "localhost");
}

std::optional<Reply> refuseHost(const Request& request) {
  std::vector<std::string> hosts;
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoreAsciiCase(name, "Host")) hosts.push_back(value);
  }
  if (hosts.size() == 1 && allowedHost(hosts.front())) return std::nullopt;
  std::string shown;
  for (const auto& h : hosts) shown += (shown.empty() ? "" : ", ") + h;
  if (hosts.empty()) {
    shown = "Host başlığı yok";
  } else if (shown.empty()) {
    shown = "Host başlığı boş";
  }
  Reply reply;
  writeError(reply, 403, "Bu adres için izin yok: " + shown);
  return reply;
}

}  // namespace dravok::http
