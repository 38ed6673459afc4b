// A request's head through the Host check, the origin guard and the route table, and its
// route's handler as the server runs it: a foreign Host or origin never reaches a handler nor gets
// cross-origin headers, only the allowed origins are echoed, and a non-canonical path is redirected
// to a same-origin path that no byte can break out of.
//
// Input: one byte for the method, then Host, Origin and the path (percent-decoded, so any bytes)
// separated by NUL bytes; a missing field is a missing header.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "agent/http/front.h"
#include "agent/http/router.h"
#include "common/text/ascii.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/unit/agent/http/every_request.h"

namespace {

namespace http = dravok::http;

const std::vector<std::string> kOrigins{"https://ornek.com.tr", "https://www.ornek.com.tr"};
bool reached = false;

// An oracle written apart from the guard: the configured origins or plain-HTTP loopback with an
// optional port, letter case and trailing slashes aside.
bool shouldAllow(std::string origin) {
  static const std::regex loopback(R"(http://(localhost|127\.0\.0\.1)(:[0-9]+)?)");
  origin = dravok::toAsciiLower(origin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin == kOrigins[0] || origin == kOrigins[1] || std::regex_match(origin, loopback);
}

bool shouldAllowHost(const std::string& host) {
  static const std::regex loopback(R"((127\.0\.0\.1|localhost|\[::1\])(:[0-9]+)?)",
                                   std::regex::icase);
  return std::regex_match(host, loopback);
}

// Header values as the HTTP parser delivers them: never a line break or a NUL.
std::string headerValue(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  }
  return out;
}

void checkRedirect(const http::Reply& reply) {
  const std::string location = reply.header("Location");
  FUZZ_CHECK(location.starts_with('/'));
  FUZZ_CHECK(!location.starts_with("//"));
  // Only unreserved characters, "/" and percent escapes: nothing can end the header, start
  // markup or a query, or name another host.
  for (std::size_t i = 0; i < location.size(); ++i) {
    const char c = location[i];
    if (c == '%') {
      FUZZ_CHECK(i + 2 < location.size() &&
                 std::isxdigit(static_cast<unsigned char>(location[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(location[i + 2])));
      continue;
    }
    FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
               c == '~' || c == '/');
  }
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  static const http::HeadPhase* agent = [] {
    http::Router router;
    router.add("/", [](http::Request&, http::Reply& reply) {
      reached = true;
      reply.status = 200;
    });
    router.add("/ping", [](http::Request&, http::Reply& reply) {
      reached = true;
      reply.status = 204;
    });
    return new http::HeadPhase(
        http::frontPhase(std::make_shared<const http::Router>(std::move(router)), kOrigins));
  }();
  if (size == 0) return 0;

  static const char* kMethods[] = {"GET", "POST", "OPTIONS", "PUT"};
  http::Request request;
  request.method = kMethods[data[0] % 4];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> fields;
  for (int i = 0; i < 2; ++i) {
    const std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) break;
    fields.push_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  const bool hasHost = !fields.empty();
  const std::string host = hasHost ? headerValue(fields[0]) : "";
  const std::string origin = fields.size() > 1 ? headerValue(fields[1]) : "";
  if (hasHost) request.headers.emplace_back("Host", host);
  if (!origin.empty()) request.headers.emplace_back("Origin", origin);
  request.path.assign(rest);

  reached = false;
  const http::Reply reply = http::serveThrough(*agent, request);

  const bool foreignHost = !hasHost || !shouldAllowHost(host);
  const bool foreignOrigin = !origin.empty() && !shouldAllow(origin);
  if (foreignHost || foreignOrigin) {
    FUZZ_CHECK(reply.status == 403);
    FUZZ_CHECK(!reached);
    FUZZ_CHECK(!reply.hasHeader("Access-Control-Allow-Origin"));
    return 0;
  }
  FUZZ_CHECK(reply.status != 403);
  // The one origin echoed is the caller's own.
  FUZZ_CHECK(reply.header("Access-Control-Allow-Origin") == origin);
  if (request.method == "OPTIONS") {
    FUZZ_CHECK(reply.status == 204 && !reached);
    return 0;
  }
  if (reply.status == 301) {
    checkRedirect(reply);
  } else if (reached) {
    FUZZ_CHECK(dravok::http::cleanPath(request.path) == request.path);
  } else {
    FUZZ_CHECK(reply.status == 404 || reply.status == 405);
  }
  return 0;
}
