#pragma once
// The fetcher of a real feed. On Windows it is WinHTTP (loaded when first used), so that the
// system's TLS, its certificate stores and its proxy settings apply; elsewhere it is plain HTTP
// over Boost.Beast, for the native tests' feeds on the loopback (https:// fails there).

#include <memory>
#include <string>

#include "agent/update/fetcher.h"

namespace dravok::update {

// userAgent goes in each request's User-Agent header.
std::unique_ptr<Fetcher> makeHttpFetcher(const std::string& userAgent);

// An address as the fetchers take it apart; nothing for one that is not http:// or https://
// followed by a host.
struct UrlParts {
  bool secure = false;
  std::string host;  // without the brackets of an IPv6 address
  unsigned short port = 0;
  std::string target;  // the path and query, "/" at least
};
std::optional<UrlParts> splitUrl(const std::string& url);

}  // namespace dravok::update
