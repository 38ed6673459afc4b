#include "agent/http/router.h"

#include <memory>
#include <string_view>
#include <vector>

#include "agent/http/html.h"
#include "agent/http/json_reply.h"
#include "common/text/ascii.h"

namespace dravok::http {

namespace {

// The path with every byte but the unreserved characters and "/" percent-encoded.
std::string encodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '/';
    if (unreserved) {
      out.push_back(c);
    } else {
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kUpperHexDigits[b >> 4]);
      out.push_back(kUpperHexDigits[b & 0xF]);
    }
  }
  return out;
}

}  // namespace

void Router::add(const std::string& path, Handler handler, std::size_t bodyLimit) {
  add(path, std::move(handler), RouteRules{.bodyLimit = bodyLimit});
}

void Router::add(const std::string& path, Handler handler, RouteRules rules) {
  routes_[path] = Route{std::move(handler), rules};
}

void Router::addUnder(const std::string& prefix, Handler handler, RouteRules rules) {
  prefixes_[prefix] = Route{std::move(handler), rules};
}

const Route* Router::find(const std::string& path) const {
  auto it = routes_.find(path);
  if (it != routes_.end()) return &it->second;
  for (const auto& [prefix, route] : prefixes_) {
    if (path.size() > prefix.size() && path.starts_with(prefix) &&
        path.find('/', prefix.size()) == std::string::npos) {
      return &route;
    }
  }
  it = routes_.find("/");
  return it == routes_.end() ? nullptr : &it->second;
}

std::string Router::routeLabel(const std::string& path) const {
  if (routes_.contains(path)) return path;
  for (const auto& [prefix, route] : prefixes_) {
    if (path.size() > prefix.size() && path.starts_with(prefix) &&
        path.find('/', prefix.size()) == std::string::npos) {
      return prefix + "{id}";
    }
  }
  return "other";
}

bool Router::allowsDelete(const std::string& path) const {
  const Route* found = find(path);
  return found != nullptr && found->rules.alsoDelete;
}

std::size_t Router::bodyLimit(const Request& request) const {
  const HeadDecision decision = route(request);
  const Route* found = std::get_if<Route>(&decision);
  return found != nullptr ? found->rules.bodyLimit : 0;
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

HeadDecision Router::route(const Request& request) const {
  if (request.method != "CONNECT") {
    const std::string canonical = cleanPath(request.path);
    if (canonical != request.path) {
      // The decoded path goes back encoded: no byte of it can end the header, start markup or
      // a query, and the address stays on this origin.
      std::string location = encodePath(canonical);
      if (!location.starts_with('/') || location.starts_with("//")) location = "/";
      if (!request.query.empty()) location += "?" + request.query;
      Reply reply;
      reply.status = 301;
      reply.setHeader("Location", location);
      if (request.method == "GET" || request.method == "HEAD") {
        reply.setHeader("Content-Type", "text/html; charset=utf-8");
        reply.body = "<a href=\"" + escapeHtml(location) + "\">Moved Permanently</a>.\n\n";
      }
      return reply;
    }
  }
  const Route* found = find(request.path);
  if (!found) {
    Reply reply;
    writeNotFound(reply);
    return reply;
  }
  if (found->rules.postOnly && request.method != "POST") {
    Reply reply;
    writeError(reply, 405, "POST gerekli");
    return reply;
  }
  return *found;
}

void Router::serve(Request& request, Reply& reply) const {
  HeadDecision decision = route(request);
  if (Reply* answer = std::get_if<Reply>(&decision)) {
    reply = std::move(*answer);
    return;
  }
  std::get<Route>(decision).handler(request, reply);
}

void writeNotFound(Reply& reply) {
  reply.status = 404;
  reply.setHeader("Content-Type", "text/plain; charset=utf-8");
  reply.setHeader("X-Content-Type-Options", "nosniff");
  reply.body = "404 page not found\n";
}

}  // namespace dravok::http
