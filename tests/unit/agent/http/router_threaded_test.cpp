#include "agent/http/router.h"

#include <gtest/gtest.h>

namespace dravok::http {
namespace {

TEST(CleanPath, CanonicalForms) {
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

Request makeRequest(std::string method, std::string path, std::string query = "") {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.target = r.path;
  r.query = std::move(query);
  return r;
}

// A table whose handlers only count that they ran.
class Routes : public ::testing::Test {
 protected:
  Routes() {
    for (const char* path : {"/", "/ping", "/quit"}) {
      router.add(path, [this](Request&, Reply&) { ++served; });
    }
  }
  Reply call(Request r) {
    Reply reply;
    router.serve(r, reply);
    return reply;
  }
  Router router;
  int served = 0;
};

TEST_F(Routes, NonCanonicalPathsAreRedirected) {
  Reply reply = call(makeRequest("GET", "//ping", "a=1"));
  EXPECT_EQ(reply.status, 301u);
  EXPECT_EQ(reply.header("Location"), "/ping?a=1");
  Reply post = call(makeRequest("POST", "/x/../quit"));
  EXPECT_EQ(post.status, 301u);
  EXPECT_EQ(post.header("Location"), "/quit");
  EXPECT_EQ(served, 0);
}

TEST_F(Routes, RedirectStaysOnThisOriginAndAddsNoHeaderOrMarkup) {
  const struct {
    const char* what;
    std::string path;  // percent-decoded, as the server hands it on
    std::string query;
    std::string location;
  } cases[] = {
      {"header and script", "//\r\nSet-Cookie: x=1\r\n\r\n<script>alert(1)</script>", "",
       "/%0D%0ASet-Cookie%3A%20x%3D1%0D%0A%0D%0A%3Cscript%3Ealert%281%29%3C/script%3E"},
      {"backslash that browsers read as a slash", "//\\evil.example", "", "/%5Cevil.example"},
      {"question mark of the path", "//ping?x", "", "/ping%3Fx"},
      {"query kept", "//ping", "a=1;b=%2F", "/ping?a=1;b=%2F"},
      {"unreserved characters kept", "/a/./-._~09AZaz", "", "/a/-._~09AZaz"},
      {"UTF-8 and NUL", std::string("//Çay\0", 7), "", "/%C3%87ay%00"},
      {"dot segments above the root", "/../..//evil.example/", "", "/evil.example/"},
  };
  for (const auto& c : cases) {
    const Reply r = call(makeRequest("GET", c.path, c.query));
    EXPECT_EQ(r.status, 301u) << c.what;
    EXPECT_EQ(r.header("Location"), c.location) << c.what;
    EXPECT_EQ(r.body, "<a href=\"" + c.location + "\">Moved Permanently</a>.\n\n") << c.what;
  }
  // Whatever the query holds is escaped in the page.
  const Reply r = call(makeRequest("GET", "//ping", "a=1&\"><script>"));
  EXPECT_EQ(r.header("Location"), "/ping?a=1&\"><script>");
  EXPECT_EQ(r.body, "<a href=\"/ping?a=1&amp;&#34;&gt;&lt;script&gt;\">Moved Permanently</a>.\n\n");
  EXPECT_EQ(served, 0);
}

}  // namespace
}  // namespace dravok::http

namespace dravok::http {
namespace {

TEST(RouterLabels, APathIsCountedUnderItsRouteAndNeverUnderTheCallersOwnText) {
  Router router;
  const Handler none = [](Request&, Reply&) {};
  router.add("/", none);
  router.add("/print", none);
  router.addUnder("/print/held/", none);
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/", "/"},
      {"/print", "/print"},
      {"/print/held/6779a3f1-4c2e1b-0001", "/print/held/{id}"},
      {"/print/held/", "other"},
      {"/print/held/a/b", "other"},
      {"/yok", "other"},
      {"/PRINT", "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(router.routeLabel(c.path), c.label) << c.path;
}

}  // namespace
}  // namespace dravok::http
