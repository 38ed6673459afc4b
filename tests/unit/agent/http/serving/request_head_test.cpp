// A parsed request head turned into what handlers see.

#include "agent/http/serving/request_head.h"

#include <gtest/gtest.h>

namespace dravok::http::serving {
namespace {

TEST(RequestHead, TargetsBecomePathAndQuery) {
  const struct {
    const char* method;
    const char* target;
    const char* path;  // nullptr: the head is refused
    const char* query;
  } cases[] = {
      {"GET", "/ping", "/ping", ""},
      {"GET", "/scale/read?port=COM3&x", "/scale/read", "port=COM3&x"},
      {"GET", "/p%69ng", "/ping", ""},
      {"GET", "/%C3%87ay%20%3F", "/Çay ?", ""},
      {"GET", "/a%2Fb", "/a/b", ""},   // decoded before routing, as sent
      {"GET", "/x?%zz", "/x", "%zz"},  // the query stays raw
      {"GET", "http://127.0.0.1:17788/print?a=1", "/print", "a=1"},
      {"GET", "https://localhost", "/", ""},  // an absolute target without a path
      {"OPTIONS", "*", "*", ""},              // asterisk form, for OPTIONS only
      {"GET", "*", nullptr, nullptr},
      {"GET", "/%zz", nullptr, nullptr},
      {"GET", "/%4", nullptr, nullptr},
      {"GET", "/%", nullptr, nullptr},
      {"POST", "print", nullptr, nullptr},
      {"GET", "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto request = requestFromHead(c.method, c.target, {}, "127.0.0.1:5000");
    if (c.path == nullptr) {
      EXPECT_FALSE(request) << c.method << " " << c.target;
      continue;
    }
    ASSERT_TRUE(request) << c.method << " " << c.target;
    EXPECT_EQ(request->path, c.path) << c.target;
    EXPECT_EQ(request->query, c.query) << c.target;
    EXPECT_EQ(request->target, c.target);
    EXPECT_EQ(request->method, c.method);
  }
}

TEST(RequestHead, HeadersKeepTheirOrderAndTheCallerIsNamed) {
  const auto request = requestFromHead(
      "POST", "/print", {{"Host", "127.0.0.1"}, {"origin", "x"}, {"Host", "y"}}, "127.0.0.1:5000");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->headers,
            (HeaderFields{{"Host", "127.0.0.1"}, {"origin", "x"}, {"Host", "y"}}));
  EXPECT_EQ(request->header("ORIGIN"), "x");
  EXPECT_EQ(request->header("host"), "127.0.0.1") << "the first of a repeated header";
  EXPECT_EQ(request->remoteAddress, "127.0.0.1:5000");
  EXPECT_EQ(request->body, nullptr);
}

}  // namespace
}  // namespace dravok::http::serving
