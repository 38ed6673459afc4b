#pragma once
// The route table: exact paths, a fall-through to "/", and redirects of non-canonical paths.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "agent/http/message.h"
#include "agent/http/route.h"

namespace dravok::http {

class Router {
 public:
  // Paths match exactly; a path without an entry goes to the "/" entry. bodyLimit is the most
  // of a request body the handler reads; the server reads that much before it runs.
  void add(const std::string& path, Handler handler, std::size_t bodyLimit = 0);
  void add(const std::string& path, Handler handler, RouteRules rules);
  // Every path that is `prefix` (ending in "/") followed by one segment: "/print/held/" takes
  // "/print/held/a1b2", not "/print/held/" nor "/print/held/a/b". An exact path wins.
  void addUnder(const std::string& prefix, Handler handler, RouteRules rules = {});
  // On the head: the 301 to the canonical path of one that is not in canonical form (doubled
  // slashes, "." or ".." segments), the 404 when no entry matches, the 405 of a POST route
  // asked with another method, else the matching route.
  HeadDecision route(const Request& request) const;
  // The route's answer to a request whose body is at hand (the route tests): route, then its
  // handler.
  void serve(Request& request, Reply& reply) const;
  // Whether the route of this path takes DELETE from browsers too.
  bool allowsDelete(const std::string& path) const;
  // The route a path is counted under: the path of its route ("/print/held/{id}" for one under
  // a prefix), "other" for a path no route has. Never the caller's own text.
  std::string routeLabel(const std::string& path) const;
  // The body limit of the handler that serve would run; 0 for a redirect.
  std::size_t bodyLimit(const Request& request) const;

 private:
  // The route for a canonical path, else null.
  const Route* find(const std::string& path) const;

  std::map<std::string, Route> routes_;
  std::map<std::string, Route> prefixes_;
};

// The plain-text 404 answer.
void writeNotFound(Reply& reply);

// The canonical form of a request path: one slash between segments, no "." or ".." segments,
// a trailing slash kept.
std::string cleanPath(const std::string& path);

}  // namespace dravok::http
