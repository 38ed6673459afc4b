// The real fetcher (WinHTTP under Wine, Boost.Beast natively) against a server on the loopback:
// what it hands over, and where it stops, for each way a feed's server can answer.
#include "agent/update/http_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/unit/agent/instance/local_agent.h"

namespace dravok::update {
namespace {

using instance::testing::LocalAgent;
using namespace std::chrono_literals;
using Kind = FetchError::Kind;

// The body argument begins with any further header lines and must bring the blank line itself:
// "\r\n" + text gives a reply without a declared length, which ends when the connection closes.
std::string reply(const std::string& head, const std::string& body) {
  return "HTTP/1.1 " + head + "\r\nConnection: close\r\n" + body;
}

// The body keeps what the sink received even when error is set, so tests can check how much was
// handed over before a failure.
struct Fetched {
  std::optional<FetchError> error;
  std::string body;
  int pieces = 0;
};

// Runs one fetch to its end and gathers the result. The default 20 seconds is generous, so that
// only a test which shortens it should meet the deadline.
Fetched fetchFrom(LocalAgent& server, const std::string& path, std::uint64_t maxBytes,
                  std::chrono::milliseconds within = 20s, bool stopAtFirst = false) {
  const auto fetcher = makeHttpFetcher("Nimbrel test");
  Fetched got;
  got.error =
      fetcher->fetch("http://127.0.0.1:" + std::to_string(server.port()) + path, maxBytes,
                     std::chrono::steady_clock::now() + within, [&](std::string_view piece) {
                       got.body.append(piece);
                       ++got.pieces;
                       // With stopAtFirst the first piece is still appended and counted before the
                       // sink refuses more.
                       return !stopAtFirst;
                     });
  return got;
}

// The limit is inclusive: 3 bytes under a limit of 3 and 1024 under 1024 both pass, while 1025
// declared against 1024 does not.
TEST(HttpFetcher, HandsOverTheBodyOrSaysWhyNot) {
  const std::string kilobyte(1024, 'k');
  const struct {
    const char* name;
    std::string raw;
    std::uint64_t maxBytes;
    // Empty where the fetch must succeed.
    std::optional<Kind> error;
    // What the sink must have received, failures included: the "no" sent with the 500 reply must
    // not reach it, since an error page is not feed data.
    std::string body;
  } cases[] = {
      {"whole", reply("200 OK", "Content-Length: 3\r\n\r\nabc"), 3, {}, "abc"},
      {"chunked",
       reply("200 OK", "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1\r\nc\r\n0\r\n\r\n"),
       10,
       {},
       "abc"},
      {"until the close", reply("200 OK", "\r\n" + kilobyte), 1024, {}, kilobyte},
      {"empty", reply("200 OK", "Content-Length: 0\r\n\r\n"), 10, {}, ""},
      {"missing", reply("404 Not Found", "Content-Length: 0\r\n\r\n"), 10, Kind::notFound, ""},
      {"forbidden", reply("403 Forbidden", "Content-Length: 0\r\n\r\n"), 10, Kind::notFound, ""},
      {"server error", reply("500 X", "Content-Length: 2\r\n\r\nno"), 10, Kind::failed, ""},
      {"moved", reply("304 Not Modified", "\r\n"), 10, Kind::failed, ""},
      // A declared length past the limit is refused before a byte of the body is taken...
      {"declared too long", reply("200 OK", "Content-Length: 1025\r\n\r\n" + kilobyte + "k"), 1024,
       Kind::tooLong, ""},
      // ...and an undeclared one is read one byte past the limit, no further.
      {"too long", reply("200 OK", "\r\n" + kilobyte + "k"), 1000, Kind::tooLong,
       kilobyte.substr(0, 1001)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row keeps its record of requests to this row alone.
    LocalAgent server([&](const LocalAgent::Seen&) { return LocalAgent::Answer{.raw = c.raw}; });
    const Fetched got = fetchFrom(server, "/besleme/metadata/timestamp.json", c.maxBytes);
    // Exactly one request also means that error replies are not retried; the assertion guards the
    // indexing below.
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].method, "GET");
    EXPECT_EQ(server.seen()[0].target, "/besleme/metadata/timestamp.json");
    EXPECT_FALSE(server.seen()[0].hasOrigin);
    EXPECT_EQ(got.error.has_value(), c.error.has_value())
        << (got.error ? got.error->message : std::string("no error"));
    // The line above has already reported a mismatch in presence; this only avoids reading an
    // empty optional.
    if (got.error && c.error) {
      EXPECT_EQ(got.error->kind, *c.error) << got.error->message;
      // The message has to name the address, so that a log line tells which file of the feed
      // failed.
      EXPECT_NE(got.error->message.find("timestamp.json"), std::string::npos);
    }
    EXPECT_EQ(got.body, c.body);
  }
}

// A server that takes the request and says nothing holds the fetch only until its deadline.
TEST(HttpFetcher, ASilentServerTimesOutAtTheDeadline) {
  // An Answer with nothing filled in leaves the request without a reply.
  LocalAgent server([](const LocalAgent::Seen&) { return LocalAgent::Answer{}; });
  const Fetched got = fetchFrom(server, "/metadata/timestamp.json", 100, 500ms);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->kind, Kind::timedOut) << got.error->message;
}

// All three must be failed rather than timedOut or notFound: nobody listening, a connection closed
// without a reply, and a body shorter than declared.
TEST(HttpFetcher, NothingListeningOrAnAnswerCutShortIsAFailure) {
  const auto fetcher = makeHttpFetcher("Nimbrel test");
  const auto nobody = fetcher->fetch(
      "http://127.0.0.1:" + std::to_string(instance::testing::unusedPort()) + "/x", 10,
      std::chrono::steady_clock::now() + 20s, [](std::string_view) { return true; });
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->kind, Kind::failed) << nobody->message;

  LocalAgent closes([](const LocalAgent::Seen&) {
    LocalAgent::Answer closed;
    closed.closeAtOnce = true;
    return closed;
  });
  const Fetched cut = fetchFrom(closes, "/x", 10);
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(cut.error->kind, Kind::failed) << cut.error->message;

  // Ten bytes are declared and three sent before the close. The limit of 100 is not in play, so
  // the error can only come from the missing seven; without it a truncated file would pass for a
  // whole one.
  LocalAgent shortBody([](const LocalAgent::Seen&) {
    return LocalAgent::Answer{.raw = reply("200 OK", "Content-Length: 10\r\n\r\nabc")};
  });
  const Fetched partial = fetchFrom(shortBody, "/x", 100);
  ASSERT_TRUE(partial.error);
  EXPECT_EQ(partial.error->kind, Kind::failed) << partial.error->message;
}

// The limit equals the body's size, so tooLong cannot be what ends this fetch. A stop the sink
// asked for is not an error: the caller knows why it stopped.
TEST(HttpFetcher, StopsWhenTheSinkSaysSo) {
  const std::string body(200000, 'b');
  LocalAgent server([&](const LocalAgent::Seen&) {
    return LocalAgent::Answer{.raw = reply("200 OK", "\r\n" + body)};
  });
  const Fetched got = fetchFrom(server, "/targets/talvoren-nimbrel.exe", body.size(), 20s, true);
  EXPECT_FALSE(got.error);
  // One call in all: the sink must not be called again once it has returned false.
  EXPECT_EQ(got.pieces, 1);
  // Holds only if the fetcher hands the body over in parts instead of collecting all 200000 bytes
  // first.
  EXPECT_LT(got.body.size(), body.size());
}

// A missing port becomes 443 or 80 by scheme, a missing path becomes "/", the query stays in the
// target and the fragment is dropped. The brackets of an IPv6 host are removed. Other schemes,
// user names, empty hosts and ports outside 1 to 65535 are refused.
TEST(SplitUrl, TakesTheAddressesOfAFeedApart) {
  const struct {
    const char* url;
    // Where this is false the remaining columns are placeholders and are not compared.
    bool split;
    bool secure;
    const char* host;
    unsigned short port;
    const char* target;
  } cases[] = {
      {"https://f.example/nimbrel/metadata/root.json", true, true, "f.example", 443,
       "/nimbrel/metadata/root.json"},
      {"http://127.0.0.1:8123/metadata/1.root.json", true, false, "127.0.0.1", 8123,
       "/metadata/1.root.json"},
      {"http://localhost", true, false, "localhost", 80, "/"},
      {"https://[::1]:9/a?b#c", true, true, "::1", 9, "/a?b"},
      {"https://f.example?x", true, true, "f.example", 443, "/?x"},
      {"ftp://f.example/", false, false, "", 0, ""},
      {"https://u@f.example/", false, false, "", 0, ""},
      {"https://f.example:0/", false, false, "", 0, ""},
      {"https://f.example:65536/", false, false, "", 0, ""},
      {"https://:80/", false, false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parts = splitUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.split);
    if (!parts) continue;
    EXPECT_EQ(parts->secure, c.secure);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->target, c.target);
  }
}

}  // namespace
}  // namespace dravok::update
