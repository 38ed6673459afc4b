#include "agent/http/origin_guard.h"

#include <algorithm>
#include <string_view>

#include "agent/http/json_reply.h"
#include "common/text/ascii.h"

namespace dravok::http {

namespace {

std::string normaliseOrigin(std::string_view s) {
  std::string out = toAsciiLower(s);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

bool isLoopbackOrigin(const std::string& o) {
  for (const std::string host : {"http://localhost", "http://127.0.0.1"}) {
    if (o == host) return true;
    if (o.size() > host.size() + 1 && o.compare(0, host.size(), host) == 0 &&
        o[host.size()] == ':') {
      bool digits = true;
      for (std::size_t k = host.size() + 1; k < o.size(); ++k) {
        if (o[k] < '0' || o[k] > '9') digits = false;
      }
      if (digits) return true;
    }
  }
  return false;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> originFault(std::string_view allowed) {
  const std::string o = toAsciiLower(allowed);
  if (normaliseOrigin(o).empty()) return "boş";
  // What a sandboxed frame or a local file sends; it can match, whatever one thinks of it.
  if (o == "null") return std::nullopt;
  const auto schemeEnd = o.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) {
    return "başında https:// yok";
  }
  const std::string_view scheme = std::string_view(o).substr(0, schemeEnd);
  // Trailing slashes are dropped on both sides of the comparison.
  const std::string after = normaliseOrigin(std::string_view(o).substr(schemeEnd + 3));
  const std::string_view rest = after;
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    return "adresten sonra yol var; yalnızca https://alan.adı yazılır";
  }
  if (rest.find('@') != std::string_view::npos ||
      rest.find_first_of(" \t\r\n\\") != std::string_view::npos) {
    return "tarayıcının gönderdiği biçimde değil";
  }
  if (!std::all_of(rest.begin(), rest.end(),
                   [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return "Türkçe harfli adres; tarayıcı bunu xn-- ile başlayan biçimde gönderir";
  }
  auto colon = rest.rfind(':');
  if (colon != std::string_view::npos && rest.starts_with('[') && colon < rest.rfind(']')) {
    colon = std::string_view::npos;  // inside an IPv6 address
  }
  const std::string_view host = rest.substr(0, colon);
  if (host.empty()) return "alan adı yok";
  if (colon != std::string_view::npos) {
    const std::string_view port = rest.substr(colon + 1);
    if (!allDigits(port)) return "port sayı değil";
    if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80")) {
      return "tarayıcı bu portu yazmaz; port olmadan yazın";
    }
  }
  return std::nullopt;
}

bool allowedOrigin(const std::string& origin, const std::vector<std::string>& origins) {
  if (origin.empty()) return false;
  const std::string o = normaliseOrigin(origin);
  for (const auto& allowed : origins) {
    if (normaliseOrigin(allowed) == o && !originFault(allowed)) return true;
  }
  return isLoopbackOrigin(o);
}

OriginCheck checkOrigin(const Request& request, const std::vector<std::string>& origins) {
  OriginCheck check;
  const std::string origin = request.header("Origin");
  if (!origin.empty()) {
    if (!allowedOrigin(origin, origins)) {
      check.answer.emplace();
      writeError(*check.answer, 403, "Bu site için izin yok: " + origin);
      return check;
    }
    check.crossOrigin = {{"Access-Control-Allow-Origin", origin},
                         {"Vary", "Origin"},
                         {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                         {"Access-Control-Allow-Headers", "Content-Type, Idempotency-Key"},
                         {"Access-Control-Allow-Private-Network", "true"},
                         {"Access-Control-Max-Age", "600"}};
  }
  if (request.method == "OPTIONS") {
    check.answer.emplace();
    check.answer->status = 204;
    for (const auto& [name, value] : check.crossOrigin) check.answer->setHeader(name, value);
  }
  return check;
}

void allowDelete(OriginCheck& check) {
  constexpr std::string_view kWithDelete = "GET, POST, DELETE, OPTIONS";
  for (auto& [name, value] : check.crossOrigin) {
    if (name == "Access-Control-Allow-Methods") value = kWithDelete;
  }
  if (check.answer && check.answer->status == 204) {
    check.answer->setHeader("Access-Control-Allow-Methods", std::string(kWithDelete));
  }
}

}  // namespace dravok::http
