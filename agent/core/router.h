#pragma once
// The route table and the origin guard that every request passes first.

#include <map>
#include <string>

#include "agent/core/config.h"
#include "agent/core/http.h"

namespace dravok::http {

class Router {
 public:
  // Paths match exactly; a path without an entry goes to the "/" entry.
  void add(const std::string& path, Handler handler);
  bool has(const std::string& path) const { return routes_.count(path) != 0; }
  // Redirects a path that is not in canonical form (doubled slashes, "." or ".." segments) with
  // 301 to the canonical one, else runs the matching handler.
  void serve(Request& request, Reply& reply) const;

 private:
  std::map<std::string, Handler> routes_;
};

// The canonical form of a request path: one slash between segments, no "." or ".." segments,
// a trailing slash kept.
std::string cleanPath(const std::string& path);

bool allowedOrigin(const std::string& origin, const Config& c = config());

// Wraps a handler in the origin guard: refused origins get 403 without cross-origin headers,
// allowed ones get the six cross-origin headers, and every OPTIONS request is answered 204.
Handler cors(Handler next, const Config& c = config());

}  // namespace dravok::http
