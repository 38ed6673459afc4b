/*
 * Checks the routes of the built-in test page and of the client module it loads: their content,
 * their protective headers, and who may fetch them. Requests go straight to a router holding only
 * these routes, without the front and its origin list. A refusal seen here therefore comes from
 * the routes themselves.
 */
#include <gtest/gtest.h>

#include "agent/core/core_routes.h"

namespace dravok::core {
namespace {

// Builds a new router for each request, so no state passes from one call to the next.
http::Reply get(const std::string& path, const std::string& origin = "") {
  http::Router router;
  addTestPageRoutes(router);
  http::Request r;
  r.method = "GET";
  r.path = path;
  r.target = path;
  // An empty origin means no Origin header at all, which is how the first test asks and is served;
  // a header with an empty value would be another case.
  if (!origin.empty()) r.headers.emplace_back("Origin", origin);
  http::Reply reply;
  router.serve(r, reply);
  return reply;
}

// The page and the client module it imports, as built in, never inside another site's frame.
TEST(TestPage, ServesThePageAndTheClientModuleItImports) {
  const auto page = get("/deneme");
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body, testPageHtml());
  EXPECT_TRUE(page.body.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.body.find("import { createClient } from \"/deneme/nimbrel.js\";"),
            std::string::npos);
  const auto module = get("/deneme/nimbrel.js");
  EXPECT_EQ(module.status, 200u);
  EXPECT_EQ(module.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(module.body, clientModule());
  EXPECT_NE(module.body.find("export function createClient("), std::string::npos);
  // Both replies need the headers: the module can be requested directly, without the page.
  for (const auto* reply : {&page, &module}) {
    EXPECT_EQ(reply->header("Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(reply->header("X-Frame-Options"), "DENY");
    EXPECT_EQ(reply->header("X-Content-Type-Options"), "nosniff");
  }
}

// A page of another site gets neither, even one the settings allow to call the agent.
TEST(TestPage, OnlyPagesOfThisComputerGetIt) {
  // The origin's host has to match whole, since one refused entry merely begins with the loopback
  // address. The text "null" is what browsers send for an opaque origin, such as a sandboxed
  // frame, and it counts as foreign.
  const std::pair<const char*, unsigned> cases[] = {
      {"http://127.0.0.1:17788", 200},
      {"http://localhost:17788", 200},
      {"https://talvoren.com.tr", 403},
      {"http://127.0.0.1.evil.example", 403},
      {"null", 403},
  };
  for (const auto& [origin, status] : cases) {
    for (const char* path : {"/deneme", "/deneme/nimbrel.js"}) {
      const auto reply = get(path, origin);
      EXPECT_EQ(reply.status, status) << origin << " " << path;
      if (status == 403) {
        EXPECT_EQ(reply.body,
                  "{\"error\":\"Bu sayfa yalnızca bu bilgisayardan açılır\",\"ok\":false}\n");
      }
    }
  }
}

}  // namespace
}  // namespace dravok::core
