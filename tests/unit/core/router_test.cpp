/*
 * Tests path cleaning, the origin check and the complete front handler without a network. The
 * fixture builds one handler from its services and configuration, and call() hands it a Request
 * and returns the filled Reply. The cases pin the order of the gates: a refused origin gets 403
 * even where no route exists, and a non-canonical path is redirected without running the handler
 * it would clean to.
 */
#include "agent/core/router.h"

#include <gtest/gtest.h>

#include "agent/core/routes.h"

namespace dravok::http {
namespace {

// target repeats the path without a query; a test that needs one sets query itself.
Request makeRequest(std::string method, std::string path,
                    std::vector<std::pair<std::string, std::string>> headers = {}) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.target = r.path;
  r.headers = std::move(headers);
  r.remoteAddress = "127.0.0.1:5000";
  return r;
}

TEST(CleanPath, CanonicalForms) {
  // At the root, .. has nothing to remove and stays there. A trailing slash survives, since /ping
  // and /ping/ are answered differently.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"},
      {"", "/"},
      {"//ping", "/ping"},
      {"/./ping", "/ping"},
      {"/a/../ping", "/ping"},
      {"/../ping", "/ping"},
      {"/ping/", "/ping/"},
      {"/a//b/", "/a/b/"},
      {"/scale/./read", "/scale/read"},
      {"/.", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanPath(in), out) << in;
}

TEST(AllowedOrigin, Cases) {
  // The second entry ends in a slash yet matches an origin without one, so trailing slashes don't
  // count on either side.
  Config c{{"https://dukkan.example", "https://www.dukkan.example/"}, "", ""};
  const std::pair<const char*, bool> cases[] = {
      {"https://dukkan.example", true},
      {"HTTPS://DUKKAN.EXAMPLE//", true},
      {"https://www.dukkan.example", true},
      {"http://dukkan.example", false},
      {"https://dukkan.example.evil", false},
      {"", false},
      {"null", false},
      {"http://localhost", true},
      {"http://localhost:5173", true},
      {"HTTP://LOCALHOST:5173/", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:", false},
      {"http://localhost:80a", false},
      {"http://localhost.evil.example", false},
      {"http://localhost@evil.example", false},
      {"http://localhost:80/path", false},
      {"https://localhost", false},
      {"http://127.0.0.1.evil", false},
  };
  for (const auto& [origin, allowed] : cases)
    EXPECT_EQ(allowedOrigin(origin, c), allowed) << origin;
  // The origin null is refused above and passes here because this configuration lists it.
  Config withNull{{"null"}, "", ""};
  EXPECT_TRUE(allowedOrigin("null", withNull));
}

const std::vector<std::string> kCorsHeaders = {
    "Access-Control-Allow-Origin",          "Vary",
    "Access-Control-Allow-Methods",         "Access-Control-Allow-Headers",
    "Access-Control-Allow-Private-Network", "Access-Control-Max-Age"};

class Front : public ::testing::Test {
 protected:
  Front() {
    // Counts the request to exit instead of ending the test process. It is set before handler() is
    // called, so the front is built with it in place.
    services.exitProcess = [this] { ++exits; };
    cfg = Config{{"https://dukkan.example"}, "", ""};
    front = handler(services, cfg);
  }
  Reply call(Request r) {
    Reply reply;
    front(r, reply);
    return reply;
  }
  AgentServices services;
  Config cfg;
  Handler front;
  int exits = 0;
};

TEST_F(Front, PreflightFromAllowedOriginGetsTheSixHeadersInOrder) {
  Reply r = call(makeRequest("OPTIONS", "/print", {{"Origin", "HTTP://LocalHost:3000"}}));
  EXPECT_EQ(r.status, 204u);
  EXPECT_EQ(r.body, "");
  ASSERT_EQ(r.headers.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.headers[i].first, kCorsHeaders[i]);
  // The origin is echoed as the request sent it, letter case included, although matching ignores
  // case.
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "HTTP://LocalHost:3000");
  EXPECT_EQ(r.header("Vary"), "Origin");
  EXPECT_EQ(r.header("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(r.header("Access-Control-Allow-Headers"), "Content-Type");
  EXPECT_EQ(r.header("Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(r.header("Access-Control-Max-Age"), "600");
}

TEST_F(Front, RefusedOriginGets403WithoutCrossOriginHeaders) {
  for (const char* method : {"OPTIONS", "GET", "POST"}) {
    Reply r = call(makeRequest(method, "/ping", {{"Origin", "https://evil.example"}}));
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
  // Without an Origin, OPTIONS still gets its 204, even for a path that has no route.
  Reply pre = call(makeRequest("OPTIONS", "/anything"));
  EXPECT_EQ(pre.status, 204u);
  EXPECT_TRUE(pre.headers.empty());
  Reply ping = call(makeRequest("GET", "/ping"));
  EXPECT_EQ(ping.status, 200u);
  EXPECT_FALSE(ping.hasHeader("Access-Control-Allow-Origin"));
}

TEST_F(Front, PingAnswersTheFixedObject) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    Reply r = call(makeRequest(method, "/ping", {{"Origin", "https://dukkan.example"}}));
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, "{\"name\":\"Talvoren Nimbrel\",\"ok\":true,\"version\":\"1.7.0\"}\n");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
  }
}

TEST_F(Front, UnmatchedPathsFallToTheStatusHandler) {
  // Routes match the exact path and letter case, so /ping/ and /PING miss the ping route.
  for (const char* path : {"/ping/", "/PING", "/favicon.ico", "/quit/x"}) {
    Reply r = call(makeRequest("GET", path));
    EXPECT_EQ(r.status, 404u) << path;
    EXPECT_EQ(r.body, "404 page not found\n");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(call(makeRequest("GET", "/")).status, 200u);
  EXPECT_EQ(call(makeRequest("POST", "/")).status, 200u);
}

TEST_F(Front, NonCanonicalPathsAreRedirected) {
  Request r = makeRequest("GET", "//ping");
  r.query = "a=1";
  Reply reply = call(r);
  EXPECT_EQ(reply.status, 301u);
  EXPECT_EQ(reply.header("Location"), "/ping?a=1");
  // The path cleans to /quit, but the POST is answered with the redirect alone, so exits must stay
  // 0.
  Reply post = call(makeRequest("POST", "/x/../quit"));
  EXPECT_EQ(post.status, 301u);
  EXPECT_EQ(post.header("Location"), "/quit");
  EXPECT_EQ(exits, 0);
}

TEST_F(Front, QuitNeedsPostAndEndsTheProcessAfterTheReply) {
  Reply get = call(makeRequest("GET", "/quit"));
  EXPECT_EQ(get.status, 405u);
  EXPECT_EQ(get.body, "{\"error\":\"POST gerekli\",\"ok\":false}\n");
  Reply post = call(makeRequest("POST", "/quit"));
  EXPECT_EQ(post.status, 200u);
  EXPECT_EQ(post.body, "{\"ok\":true,\"version\":\"1.7.0\"}\n");
  EXPECT_EQ(exits, 0) << "the process must outlive the reply";
  // The exit comes some time after the reply, so this polls for about 100 * 20 ms = 2 s at most
  // and leaves once the counter moves.
  for (int i = 0; i < 100 && exits == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace dravok::http
