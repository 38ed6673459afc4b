#include "agent/core/router.h"

#include <vector>

#include "agent/core/json_reply.h"

namespace dravok::http {

void Router::add(const std::string& path, Handler handler) {
  routes_[path] = std::move(handler);
}

std::string cleanPath(const std::string& path) {
  if (path.empty()) return "/";
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string seg = path.substr(i, j - i);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) return "/";
  if (path.back() == '/') out.push_back('/');
  return out;
}

void Router::serve(Request& request, Reply& reply) const {
  if (request.method != "CONNECT") {
    const std::string canonical = cleanPath(request.path);
    if (canonical != request.path) {
      std::string location = canonical;
      if (!request.query.empty()) location += "?" + request.query;
      reply.status = 301;
      reply.setHeader("Location", location);
      if (request.method == "GET" || request.method == "HEAD") {
        reply.setHeader("Content-Type", "text/html; charset=utf-8");
        reply.body = "<a href=\"" + location + "\">Moved Permanently</a>.\n\n";
      }
      return;
    }
  }
  auto it = routes_.find(request.path);
  if (it == routes_.end()) it = routes_.find("/");
  if (it == routes_.end()) {
    reply.status = 404;
    reply.setHeader("Content-Type", "text/plain; charset=utf-8");
    reply.setHeader("X-Content-Type-Options", "nosniff");
    reply.body = "404 page not found\n";
    return;
  }
  it->second(request, reply);
}

namespace {
std::string normaliseOrigin(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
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

bool allowedOrigin(const std::string& origin, const Config& c) {
  if (origin.empty()) return false;
  const std::string o = normaliseOrigin(origin);
  for (const auto& allowed : c.Origins) {
    if (normaliseOrigin(allowed) == o) return true;
  }
  return isLoopbackOrigin(o);
}

Handler cors(Handler next, const Config& c) {
  return [next = std::move(next), &c](Request& request, Reply& reply) {
    const std::string origin = request.header("Origin");
    if (!origin.empty()) {
      if (!allowedOrigin(origin, c)) {
        writeError(reply, 403, "Bu site için izin yok: " + origin);
        return;
      }
      reply.setHeader("Access-Control-Allow-Origin", origin);
      reply.setHeader("Vary", "Origin");
      reply.setHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      reply.setHeader("Access-Control-Allow-Headers", "Content-Type");
      reply.setHeader("Access-Control-Allow-Private-Network", "true");
      reply.setHeader("Access-Control-Max-Age", "600");
    }
    if (request.method == "OPTIONS") {
      reply.status = 204;
      return;
    }
    next(request, reply);
  };
}

}  // namespace dravok::http
