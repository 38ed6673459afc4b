// One connection of the HTTP front over Beast's test stream: its state machine without sockets
// or sleeps, with every read and write failing in turn.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/http.hpp>
#include <string>
#include <vector>

#include "tests/unit/agent/http/test_stream.h"

namespace dravok::http {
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
    ServeOptions options;
    options.bodyLimits = [](const Request&) { return std::size_t{100}; };
    ConnectionHub hub(
        [&handled](Request& request, Reply& reply) {
          ++handled;
          reply.setHeader("Content-Type", "text/plain");
          reply.body = request.path + " " + request.readBody(100).data;
        },
        std::move(options), 1);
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

}  // namespace
}  // namespace dravok::http
