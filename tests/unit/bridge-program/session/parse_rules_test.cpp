#include <gtest/gtest.h>

#include "bridge-program/session/connection_settings.h"
#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_session.h"
#include "tests/unit/bridge-program/service/request_body.h"

namespace dravok::kopru {
namespace {

TEST(ParseInt, ReadsOnlyWholeDecimalIntegers) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {" 7 ", 7},
      {"\t12\r\n", 12},
      {"0012", 12},
      {"-5", -5},
      {"+5", 5},
      {"", -1},
      {"   ", -1},
      {"abc", -1},
      {"7a", -1},
      {"1.5", -1},
      {"+-5", -1},
      {"- 5", -1},
      {"2147483647", 2147483647},
      {"2147483648", -1},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, parseInt(c.text)) << '"' << c.text << '"';
}

TEST(ResultCode, InternalErrorNumberCountsOnlyWhenTheLibrarySucceeded) {
  const struct {
    int result;
    const char* internal;
    int want;
  } cases[] = {
      {0, "0012", 12}, {0, "0", 0},  {0, "", 0},     {0, "-5", 0},
      {0, "x", 0},     {0, " 7", 7}, {-4, "12", -4}, {3, "", 3},
  };
  for (const auto& c : cases) {
    CmdResult r;
    r.result = c.result;
    r.response.InternalErrNum = c.internal;
    EXPECT_EQ(c.want, codeOf(r)) << c.result << " / " << c.internal;
  }
}

TEST(ConnectionKey, IdentifiesTheConfiguredTerminal) {
  const struct {
    const char* request;
    const char* key;
  } cases[] = {
      {R"({"conn":"ethernet","ip":"10.0.0.5","port":"5000"})", "tcp:10.0.0.5:5000"},
      {R"({"conn":"ethernet","ip":"10.0.0.5","port":5000})", "tcp:10.0.0.5:5000"},
      {R"({"conn":"ethernet","ip":"10.0.0.5"})", "tcp:10.0.0.5:41200"},
      {R"({"conn":"ethernet","ip":"10.0.0.5","port":null})", "tcp:10.0.0.5:41200"},
      {R"({"com":"com3"})", "com:COM3"},
      {R"({"conn":"usb","com":"COM3","ip":"10.0.0.5"})", "com:COM3"},
      {R"({"conn":"Ethernet","ip":"10.0.0.5","com":"com4"})", "com:COM4"},
      {R"({})", "com:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key, connKeyOf(requestBody(c.request))) << c.request;
  }
}

TEST(ConnectionText, GivesTheSettingsOfACommandLine) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"COM3", R"({"conn":"usb","com":"COM3"})"},
      {"com7", R"({"conn":"usb","com":"COM7"})"},
      {"10.0.0.5", R"({"conn":"ethernet","ip":"10.0.0.5","port":41200})"},
      {"10.0.0.5:5000", R"({"conn":"ethernet","ip":"10.0.0.5","port":5000})"},
  };
  for (const auto& c : cases) {
    bj::object request;
    EXPECT_TRUE(connFromArg(request, c.text)) << c.text;
    EXPECT_EQ(requestBody(c.want), request) << c.text;
  }
  bj::object request;
  EXPECT_FALSE(connFromArg(request, "10.0.0.5:abc"));
}

TEST(RequestDecode, TakesOneObjectOrNull) {
  EXPECT_EQ(bj::object(), requestBody("null"));
  EXPECT_EQ(bj::object(), requestBody(" {} \r"));
  EXPECT_EQ("x", requestBody(R"({"action":"x"})").at("action").as_string());
  for (const char* bad : {"[1,2]", "\"test\"", "5", "{", "{} {}", ""}) {
    EXPECT_FALSE(decodeRequest(bad)) << bad;
  }
}

// The action and the key are read once, as every part of the service takes them.
TEST(RequestDecode, NamesItsActionAndTheKeyThatApplies) {
  const struct {
    const char* line;
    const char* action;
    const char* key;
  } cases[] = {
      {"{}", "test", ""},
      {R"({"action":"sale","idempotency_key":"sepet-1"})", "sale", "sepet-1"},
      {R"({"action":"zreport","idempotency_key":"z"})", "zreport", "z"},
      // Read-only actions ignore their key; a key that is no text is none.
      {R"({"action":"status","idempotency_key":"s"})", "status", ""},
      {R"({"action":"sale","idempotency_key":7})", "sale", ""},
      {R"({"action":null})", "test", ""},
  };
  for (const auto& c : cases) {
    const auto request = decodeRequest(c.line);
    ASSERT_TRUE(request) << c.line;
    EXPECT_EQ(request->action, c.action) << c.line;
    EXPECT_EQ(request->key, c.key) << c.line;
  }
}

}  // namespace
}  // namespace dravok::kopru
