// One connection of the HTTP front over Beast's test stream: its state machine without sockets
// or sleeps, with every read and write failing in turn.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/http.hpp>
#include <string>
#include <vector>

#include "agent/http/front.h"
#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/agent/http/serving/test_stream.h"

namespace dravok::http::serving {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Three requests sent at once: a GET kept alive, a POST with a body, a GET that closes.
const std::string kThreeRequests =
    "GET /bir HTTP/1.1\r\nHost: x\r\n\r\n"
    "POST /iki HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nbeden"
    "GET /uc HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

const std::vector<std::string> kAnswers{"/bir ", "/iki beden", "/uc "};

struct Outcome {
  int handled = 0;                  // handlers run
  int answered = 0;                 // whole responses the peer received
  std::vector<std::string> bodies;  // theirs, in order
  std::string out;                  // every byte the peer received
  bool connectionGone = false;
};

// Serves `input` on one connection whose stream operation number failAt fails (0: none), until
// the peer has gone and nothing is left to do.
Outcome serve(const std::string& input, std::size_t failAt) {
  Outcome outcome;
  std::atomic<int> handled{0};
  asio::io_context ioc;
  std::weak_ptr<ConnectionBase> weak;
  {
    ConnectionHub hub(everyRequestTo(
                          [&handled](Request& request, Reply& reply) {
                            ++handled;
                            reply.setHeader("Content-Type", "text/plain");
                            reply.body = request.path + " " + request.readBody(100).data;
                          },
                          100),
                      ServeOptions{}, 1);
    beast::test::fail_count failures(failAt == 0 ? std::size_t(-1) : failAt);
    TestStream server(ioc, failures);
    TestStream peer(ioc);
    server.connect(peer);
    weak = hub.start(std::move(server));
    asio::write(peer, asio::buffer(input));
    peer.close();
    ioc.run();
    hub.joinWorkers();
    ioc.restart();
    ioc.run();
    outcome.out = std::string(peer.str());
    outcome.connectionGone = weak.expired();
  }
  outcome.handled = handled.load();
  std::string_view rest = outcome.out;
  while (!rest.empty()) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.eager(true);
    beast::error_code ec;
    std::size_t used = 0;
    while (!ec && !parser.is_done() && used < rest.size()) {
      used += parser.put(asio::buffer(rest.data() + used, rest.size() - used), ec);
    }
    if (ec || !parser.is_done()) break;
    ++outcome.answered;
    outcome.bodies.push_back(parser.get().body());
    rest.remove_prefix(used);
  }
  return outcome;
}

TEST(HttpConnection, ServesPipelinedRequestsInOrderAndCloses) {
  const Outcome o = serve(kThreeRequests, 0);
  EXPECT_EQ(o.handled, 3);
  EXPECT_EQ(o.answered, 3);
  const auto bir = o.out.find("/bir "), iki = o.out.find("/iki beden"), uc = o.out.find("/uc ");
  ASSERT_NE(bir, std::string::npos) << o.out;
  ASSERT_NE(iki, std::string::npos) << o.out;
  ASSERT_NE(uc, std::string::npos) << o.out;
  EXPECT_LT(bir, iki);
  EXPECT_LT(iki, uc);
  EXPECT_TRUE(o.connectionGone);
}

TEST(HttpConnection, EveryReadAndWriteFailingInTurnEndsTheConnectionThere) {
  // How many stream operations a whole run takes, counted by failing later and later: once a
  // run is whole, no operation failed.
  for (std::size_t failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    const Outcome o = serve(kThreeRequests, failAt);
    EXPECT_TRUE(o.connectionGone) << "nothing is left waiting";
    if (o.answered == 3) break;
    // A failed read stops the requests after it; a failed write loses its response and, with
    // it, the connection: no handler runs for a request behind it, and what did arrive are the
    // answers to the first requests, in order.
    EXPECT_LE(o.handled, o.answered + 1) << o.out;
    const std::vector<std::string> first(kAnswers.begin(), kAnswers.begin() + o.answered);
    EXPECT_EQ(o.bodies, first) << o.out;
    ASSERT_LT(failAt, 100u) << "the run never completes";
  }
}

// The Host and origin checks run on the head: a refused site is answered before any of its body
// is read, and no handler runs for it.
TEST(HttpConnection, ARefusedRequestIsAnsweredOnItsHeadWithoutReadingItsBody) {
  const std::vector<std::string> origins{"https://dukkan.example"};
  int handled = 0;
  Router router;
  router.add(
      "/print", [&handled](Request&, Reply&) { ++handled; }, std::size_t{1} << 20);
  const HeadPhase front = frontPhase(std::make_shared<const Router>(std::move(router)), origins);
  struct Case {
    const char* name;
    std::string head;
    const char* error;
  };
  const std::string body(std::size_t{1} << 20, 'x');
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  const std::vector<Case> cases = {
      {"an origin off the allow-list",
       "POST /print HTTP/1.1\r\nHost: 127.0.0.1:17788\r\nOrigin: https://evil.example\r\n" + length,
       "Bu site için izin yok: https://evil.example"},
      {"a foreign Host", "POST /print HTTP/1.1\r\nHost: rebind.evil.example\r\n" + length,
       "Bu adres için izin yok: rebind.evil.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context ioc;
    ConnectionHub hub(front, ServeOptions{}, 1);
    TestStream server(ioc);
    TestStream peer(ioc);
    server.connect(peer);
    std::weak_ptr<ConnectionBase> weak = hub.start(std::move(server));
    // Only the head: an agent that waited for the body would answer nothing.
    asio::write(peer, asio::buffer(c.head));
    ioc.run_for(std::chrono::seconds(5));
    const std::string out(peer.str());
    EXPECT_EQ(out.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << out;
    EXPECT_NE(out.find(std::string("{\"error\":\"") + c.error + "\",\"ok\":false}"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Connection: close"), std::string::npos) << out;
    EXPECT_TRUE(weak.expired()) << "the connection ended with its answer";
    // The body, sent after all, finds nobody reading: the connection took the head alone.
    beast::error_code ec;
    asio::write(peer, asio::buffer(body), ec);
    EXPECT_TRUE(ec) << "the agent's end still reads";
    hub.joinWorkers();
  }
  EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace dravok::http::serving
