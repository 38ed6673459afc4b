#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "agent/core/core_routes.h"
#include "agent/http/front.h"
#include "common/version.h"
#include "tests/unit/agent/http/every_request.h"

namespace dravok::core {
namespace {

http::Request makeRequest(std::string method, std::string path,
                          std::vector<std::pair<std::string, std::string>> headers = {}) {
  http::Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.target = r.path;
  r.headers = {{"Host", "127.0.0.1:17788"}};
  r.headers.insert(r.headers.end(), headers.begin(), headers.end());
  r.remoteAddress = "127.0.0.1:5000";
  return r;
}

const std::vector<std::string> kCorsHeaders = {
    "Access-Control-Allow-Origin",          "Vary",
    "Access-Control-Allow-Methods",         "Access-Control-Allow-Headers",
    "Access-Control-Allow-Private-Network", "Access-Control-Max-Age"};

// The agent's own routes behind the Host check and the origin guard, as the agent serves them.
class Front : public ::testing::Test {
 protected:
  Front() {
    http::Router router;
    addStatusRoute(
        router, [] { return Result<std::vector<StatusPrinter>>(std::vector<StatusPrinter>{}); },
        cfg);
    addAgentRoutes(
        router, QuitActions{.stopBridge = [this] { ++stops; }, .exitProcess = [this] { ++exits; }});
    front =
        http::frontPhase(std::make_shared<const http::Router>(std::move(router)), cfg.origins);
  }
  http::Reply call(http::Request r) { return http::serveThrough(front, r); }
  Config cfg{{"https://dukkan.example"}, "", ""};
  http::HeadPhase front;
  int stops = 0;
  std::atomic<int> exits{0};  // counted on the thread that ends the process
};

TEST_F(Front, PreflightFromAllowedOriginGetsTheSixHeadersInOrder) {
  http::Reply r = call(makeRequest("OPTIONS", "/print", {{"Origin", "HTTP://LocalHost:3000"}}));
  EXPECT_EQ(r.status, 204u);
  EXPECT_EQ(r.body, "");
  ASSERT_EQ(r.headers.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.headers[i].first, kCorsHeaders[i]);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "HTTP://LocalHost:3000");
  EXPECT_EQ(r.header("Vary"), "Origin");
  EXPECT_EQ(r.header("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(r.header("Access-Control-Allow-Headers"), "Content-Type, Idempotency-Key");
  EXPECT_EQ(r.header("Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(r.header("Access-Control-Max-Age"), "600");
}

TEST_F(Front, RefusedOriginGets403WithoutCrossOriginHeaders) {
  for (const char* method : {"OPTIONS", "GET", "POST"}) {
    http::Reply r = call(makeRequest(method, "/ping", {{"Origin", "https://evil.example"}}));
    EXPECT_EQ(r.status, 403u) << method;
    EXPECT_EQ(r.body, "{\"error\":\"Bu site için izin yok: https://evil.example\",\"ok\":false}\n");
    EXPECT_FALSE(r.hasHeader("Access-Control-Allow-Origin"));
    EXPECT_FALSE(r.hasHeader("Vary"));
  }
  // The status page and 404 answers pass the guard too.
  EXPECT_EQ(call(makeRequest("GET", "/", {{"Origin", "null"}})).status, 403u);
  EXPECT_EQ(call(makeRequest("GET", "/nope", {{"Origin", "null"}})).status, 403u);
}

TEST_F(Front, NoOriginMeansNoCrossOriginHeaders) {
  http::Reply pre = call(makeRequest("OPTIONS", "/anything"));
  EXPECT_EQ(pre.status, 204u);
  EXPECT_TRUE(pre.headers.empty());
  http::Reply ping = call(makeRequest("GET", "/ping"));
  EXPECT_EQ(ping.status, 200u);
  EXPECT_FALSE(ping.hasHeader("Access-Control-Allow-Origin"));
}

TEST_F(Front, PingAnswersTheFixedObject) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    http::Reply r = call(makeRequest(method, "/ping", {{"Origin", "https://dukkan.example"}}));
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, std::string("{\"name\":\"Talvoren Nimbrel\",\"ok\":true,\"version\":\"") +
                          kVersion + "\"}\n");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
  }
}

TEST_F(Front, UnmatchedPathsFallToTheStatusHandler) {
  for (const char* path : {"/ping/", "/PING", "/favicon.ico", "/quit/x"}) {
    http::Reply r = call(makeRequest("GET", path));
    EXPECT_EQ(r.status, 404u) << path;
    EXPECT_EQ(r.body, "404 page not found\n");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(call(makeRequest("GET", "/")).status, 200u);
  EXPECT_EQ(call(makeRequest("POST", "/")).status, 200u);
}

TEST_F(Front, QuitNeedsPostAndEndsTheProcessAfterTheReply) {
  http::Reply get = call(makeRequest("GET", "/quit"));
  EXPECT_EQ(get.status, 405u);
  EXPECT_EQ(get.body, "{\"error\":\"POST gerekli\",\"ok\":false}\n");
  http::Reply post = call(makeRequest("POST", "/quit"));
  EXPECT_EQ(post.status, 200u);
  EXPECT_EQ(post.body, std::string("{\"ok\":true,\"version\":\"") + kVersion + "\"}\n");
  EXPECT_EQ(stops, 1) << "the bridge is stopped before the reply";
  EXPECT_EQ(exits.load(), 0) << "the process must outlive the reply";
  for (int i = 0; i < 100 && exits.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(exits.load(), 1);
}

}  // namespace
}  // namespace dravok::core
