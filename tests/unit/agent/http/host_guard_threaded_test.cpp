/*
 * Checks that a request is served only when its Host header names this computer, and that this is
 * decided before the origin is looked at. allowedHost is tested alone on header values, then the
 * whole front is run with one counting route behind it. The counter tells a request that was
 * refused or answered early from one that reached the handler. The Host matters because another
 * site's name can be made to resolve to this computer, yet the browser still sends that name.
 */
#include "agent/http/host_guard.h"

#include <gtest/gtest.h>

#include "agent/http/front.h"
#include "tests/unit/agent/http/every_request.h"

namespace dravok::http {
namespace {

// The value must be one of three exact names, in any letter case, with an optional numeric port.
// Other spellings of loopback are refused even where a system would resolve them: 2130706433 is
// 127 * 16777216 + 1, the same address as a single number. An IPv6 address needs its brackets, and
// a trailing dot or slash is not forgiven.
TEST(AllowedHost, Cases) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:17788", true},
      {"localhost", true},
      {"localhost:17788", true},
      {"LocalHost:17788", true},
      {"LOCALHOST", true},
      {"[::1]", true},
      {"[::1]:17788", true},
      {"127.0.0.1:1", true},
      {"", false},
      {"evil.example", false},
      {"evil.example:17788", false},
      {"localhost.evil.example", false},
      {"localhost.evil.example:17788", false},
      {"127.0.0.1.evil.example", false},
      {"127.0.0.1.nip.io:17788", false},
      {"evil.localhost", false},
      {"localhost.", false},
      {"localhost:", false},
      {"localhost:80a", false},
      {"localhost:-1", false},
      {"localhost:17788:17788", false},
      {"user@localhost", false},
      {"localhost@evil.example", false},
      {"127.0.0.2", false},
      {"127.1", false},
      {"2130706433", false},
      {"0.0.0.0", false},
      {"::1", false},
      {"[::1", false},
      {"[::ffff:127.0.0.1]", false},
      {"127.0.0.1/", false},
      {" localhost", false},
  };
  for (const auto& [host, allowed] : cases) EXPECT_EQ(allowedHost(host), allowed) << host;
}

// Headers are kept as a list of pairs, not a map, so a test can send the same header twice or in
// another letter case.
Request makeRequest(std::string method, std::vector<std::pair<std::string, std::string>> headers) {
  Request r;
  r.method = std::move(method);
  r.path = "/ping";
  r.target = r.path;
  r.headers = std::move(headers);
  return r;
}

// The guard before the origin guard, as the agent serves them, with a route that counts.
class HostGuard : public ::testing::Test {
 protected:
  // The members' initializers run before this body, so origins is already filled when the front is
  // built, though it is declared below. The routes must be added first, as the router is then
  // moved into a const object.
  HostGuard() {
    Router router;
    // The requests ask for /ping, which has no route of its own here, so they fall to this one.
    router.add("/", [this](Request&, Reply& r) {
      ++served;
      r.body = "ok";
    });
    front = frontPhase(std::make_shared<const Router>(std::move(router)), origins);
  }
  Reply call(Request r) { return serveThrough(front, r); }
  std::vector<std::string> origins{"https://dukkan.example"};
  int served = 0;
  HeadPhase front;
};

// The second case carries an allowed origin and is still refused, which shows the order of the two
// guards. Header names match in any letter case. Two Host headers are refused even when both are
// good and equal, and the message joins them with a comma.
TEST_F(HostGuard, ForeignOrMissingHostIsRefusedBeforeAnythingElse) {
  const std::pair<std::vector<std::pair<std::string, std::string>>, const char*> cases[] = {
      {{{"Host", "evil.example:17788"}}, "evil.example:17788"},
      {{{"host", "rebind.evil.example"}, {"Origin", "https://dukkan.example"}},
       "rebind.evil.example"},
      {{{"Origin", "http://localhost"}}, "Host başlığı yok"},
      {{{"Host", ""}}, "Host başlığı boş"},
      {{{"Host", "127.0.0.1"}, {"Host", "evil.example"}}, "127.0.0.1, evil.example"},
      {{{"Host", "127.0.0.1"}, {"HOST", "127.0.0.1"}}, "127.0.0.1, 127.0.0.1"},
  };
  for (const char* method : {"GET", "POST", "OPTIONS"}) {
    for (const auto& [headers, shown] : cases) {
      const Reply r = call(makeRequest(method, headers));
      EXPECT_EQ(r.status, 403u) << method << " " << shown;
      EXPECT_EQ(r.body, std::string("{\"error\":\"Bu adres için izin yok: ") + shown +
                            "\",\"ok\":false}\n");
      EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
      // Without this header the browser does not let a page of another origin read the refusal,
      // even when its origin is on the list.
      EXPECT_FALSE(r.hasHeader("Access-Control-Allow-Origin")) << shown;
    }
  }
  // Three methods times six cases make 18 requests, and none of them reached the handler.
  EXPECT_EQ(served, 0);
}

TEST_F(HostGuard, LoopbackHostPassesOnToTheOriginGuard) {
  const Reply ok = call(makeRequest("GET", {{"Host", "LOCALHOST:17788"}}));
  EXPECT_EQ(ok.status, 200u);
  EXPECT_EQ(ok.body, "ok");
  // A request with no Origin header passes the origin guard, so this one is counted.
  EXPECT_EQ(served, 1);

  const Reply refused =
      call(makeRequest("GET", {{"Host", "127.0.0.1:17788"}, {"Origin", "https://evil.example"}}));
  EXPECT_EQ(refused.status, 403u);
  // The status is the same 403 as for a bad host, so the wording is what proves that the origin
  // guard refused it.
  EXPECT_EQ(refused.body,
            "{\"error\":\"Bu site için izin yok: https://evil.example\",\"ok\":false}\n");

  const Reply preflight =
      call(makeRequest("OPTIONS", {{"Host", "[::1]:17788"}, {"Origin", "https://dukkan.example"}}));
  EXPECT_EQ(preflight.status, 204u);
  EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "https://dukkan.example");
  // Still 1: the refused request and the preflight were both answered without running the handler.
  EXPECT_EQ(served, 1);
}

}  // namespace
}  // namespace dravok::http
