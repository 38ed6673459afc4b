// The front's cross-origin answer names DELETE for the routes browsers may send it, and for no
// other; a path under a prefix route reaches it, one segment deep.
#include "agent/http/front.h"

#include <gtest/gtest.h>

#include "tests/unit/agent/http/every_request.h"

namespace dravok::http {
namespace {

TEST(FrontMethods, OnlyARouteThatTakesDeleteSaysSoToBrowsers) {
  const std::vector<std::string> origins{"https://dukkan.example"};
  Router router;
  router.add("/print", [](Request&, Reply& reply) { reply.body = "print"; });
  router.addUnder(
      "/print/held/", [](Request& request, Reply& reply) { reply.body = request.path; },
      RouteRules{.alsoDelete = true});
  router.add("/", [](Request&, Reply& reply) { writeNotFound(reply); });
  const HeadPhase front = frontPhase(std::make_shared<const Router>(std::move(router)), origins);
  const auto ask = [&](const std::string& method, const std::string& path) {
    Request r;
    r.method = method;
    r.path = path;
    r.target = path;
    r.headers = {{"Host", "127.0.0.1:17788"}, {"Origin", "https://dukkan.example"}};
    return serveThrough(front, r);
  };
  const struct {
    const char* method;
    const char* path;
    unsigned status;
    const char* methods;
    const char* body;
  } cases[] = {
      {"OPTIONS", "/print/held/a1b2", 204, "GET, POST, DELETE, OPTIONS", ""},
      {"DELETE", "/print/held/a1b2", 200, "GET, POST, DELETE, OPTIONS", "/print/held/a1b2"},
      {"OPTIONS", "/print", 204, "GET, POST, OPTIONS", ""},
      {"POST", "/print", 200, "GET, POST, OPTIONS", "print"},
      // Not one segment below the prefix: no route of it.
      {"DELETE", "/print/held/a/b", 404, "GET, POST, OPTIONS", "404 page not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const Reply r = ask(c.method, c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Access-Control-Allow-Methods"), c.methods);
    EXPECT_EQ(r.body, c.body);
  }
}

}  // namespace
}  // namespace dravok::http
