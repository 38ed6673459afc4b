#include "agent/http/origin_guard.h"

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

}  // namespace

bool allowedOrigin(const std::string& origin, const std::vector<std::string>& origins) {
  if (origin.empty()) return false;
  const std::string o = normaliseOrigin(origin);
  for (const auto& allowed : origins) {
    if (normaliseOrigin(allowed) == o) return true;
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
