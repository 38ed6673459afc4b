#include "agent/update/http_fetcher.h"

#include <charconv>

namespace dravok::update {

std::optional<UrlParts> splitUrl(const std::string& url) {
  UrlParts parts;
  std::string_view rest = url;
  if (rest.starts_with("https://")) {
    parts.secure = true;
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view target = end == std::string_view::npos ? "/" : rest.substr(end);
  if (target.front() != '/') parts.target = "/";
  parts.target += std::string(target.substr(0, target.find('#')));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  parts.port = parts.secure ? 443 : 80;
  std::string_view host = authority;
  const std::size_t closing = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    unsigned value = 0;
    const auto [at, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || at != port.data() + port.size() || value == 0 || value > 65535) {
      return std::nullopt;
    }
    parts.port = static_cast<unsigned short>(value);
  }
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  if (host.empty()) return std::nullopt;
  parts.host = std::string(host);
  return parts;
}

}  // namespace dravok::update
