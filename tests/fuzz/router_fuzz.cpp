// A request path as the server hands it over (percent-decoded, so any bytes) through the route
// table: a non-canonical path is redirected, and the redirect must stay a same-origin path that
// no byte can break out of.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/http/router.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dravok::http::Handler* table = [] {
    dravok::http::Router router;
    router.add("/", [](dravok::http::Request&, dravok::http::Reply& reply) { reply.status = 200; });
    router.add("/ping",
               [](dravok::http::Request&, dravok::http::Reply& reply) { reply.status = 204; });
    return new dravok::http::Handler(dravok::http::toHandler(std::move(router)));
  }();

  dravok::http::Request request;
  request.method = "GET";
  request.path.assign(reinterpret_cast<const char*>(data), size);
  dravok::http::Reply reply;
  (*table)(request, reply);

  if (reply.status != 301) {
    FUZZ_CHECK(reply.status == 200 || reply.status == 204);
    FUZZ_CHECK(dravok::http::cleanPath(request.path) == request.path);
    return 0;
  }
  std::string location;
  for (const auto& [name, value] : reply.headers) {
    if (name == "Location") location = value;
  }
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
  return 0;
}
