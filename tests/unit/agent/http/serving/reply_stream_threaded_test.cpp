// A reply that stays open (the live weight's events) over one connection on Beast's test
// stream: its pieces as chunks, its end, and the stop when the caller goes or its time is up.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "agent/http/serving/connection_parts.h"
#include "tests/unit/agent/http/every_request.h"
#include "tests/unit/agent/http/serving/test_stream.h"

namespace dravok::http::serving {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Gives its pieces, then waits for stop() (at most a real ten seconds) unless told to end.
class FakeStream : public ReplyStream {
 public:
  FakeStream(std::deque<std::string> pieces, bool endAfterPieces, std::chrono::milliseconds most)
      : pieces_(std::move(pieces)), endAfterPieces_(endAfterPieces), most_(most) {}

  std::optional<std::string> next() override {
    std::unique_lock lock(mutex_);
    if (!pieces_.empty()) {
      std::string piece = std::move(pieces_.front());
      pieces_.pop_front();
      return piece;
    }
    ended = true;
    if (!endAfterPieces_) {
      if (onWait) onWait();
      waitedForStop = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return stops > 0; });
    }
    return std::nullopt;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    ++stops;
    changed_.notify_all();
  }
  std::chrono::milliseconds longest() const override { return most_; }

  int stops = 0;
  bool ended = false;  // next() gave the end
  bool waitedForStop = false;
  std::function<void()> onWait;  // when it starts waiting for the stop

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  bool endAfterPieces_;
  std::chrono::milliseconds most_;
};

struct Served {
  std::string out;  // every byte the peer received
  bool connectionGone = false;
};

const std::string kPost = "POST /izle HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// One POST answered by `stream`; the peer closes its side once the stream waits when
// `peerLeaves`.
Served serveStream(const std::shared_ptr<FakeStream>& stream, bool peerLeaves,
                   ServeOptions options = {}, const std::string& request = kPost,
                   std::size_t failAt = 0) {
  Served served;
  asio::io_context ioc;
  std::weak_ptr<ConnectionBase> weak;
  {
    ConnectionHub hub(everyRequestTo([stream](Request&, Reply& reply) {
                        reply.setHeader("Content-Type", "text/event-stream");
                        reply.stream = stream;
                      }),
                      options, 1);
    beast::test::fail_count failures(failAt == 0 ? std::size_t(-1) : failAt);
    TestStream server(ioc, failures);
    TestStream peer(ioc);
    server.connect(peer);
    weak = hub.start(std::move(server));
    asio::write(peer, asio::buffer(request));
    if (peerLeaves) {
      stream->onWait = [&] { asio::post(ioc, [&] { peer.close(); }); };
    }
    ioc.run();
    hub.joinWorkers();
    ioc.restart();
    ioc.run();
    served.out = std::string(peer.str());
    served.connectionGone = weak.expired();
  }
  return served;
}

TEST(ReplyStream, PiecesGoOutAsChunksToHttp11AndAsTheyAreToHttp10AndTheReplyEndsWithTheStream) {
  const struct {
    const char* request;
    bool chunked;
  } cases[] = {
      {"POST /izle HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true},
      {"POST /izle HTTP/1.1\r\nHost: x\r\n\r\n", true},
      // HTTP/1.0 has no chunks: the body is the pieces' bytes, and the close ends it.
      {"POST /izle HTTP/1.0\r\nHost: x\r\n\r\n", false},
      {"POST /izle HTTP/1.0\r\nHost: x\r\nConnection: keep-alive\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto stream = std::make_shared<FakeStream>(std::deque<std::string>{"data: 1\n\n", ": k\n\n"},
                                               /*endAfterPieces=*/true, std::chrono::seconds(30));
    const Served s = serveStream(stream, /*peerLeaves=*/false, {}, c.request);
    bhttp::response_parser<bhttp::string_body> parser;
    beast::error_code ec;
    std::size_t used = 0;
    while (!ec && !parser.is_done() && used < s.out.size()) {
      used += parser.put(asio::buffer(s.out.data() + used, s.out.size() - used), ec);
    }
    if (ec == bhttp::error::need_more && !c.chunked) ec = {};
    // A body without a length ends where the bytes end: at the close.
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << s.out;
    ASSERT_TRUE(parser.is_done()) << s.out;
    const auto& reply = parser.get();
    EXPECT_EQ(reply.result_int(), 200u);
    EXPECT_EQ(reply.version(), c.chunked ? 11u : 10u);
    EXPECT_EQ(reply.chunked(), c.chunked);
    EXPECT_EQ(reply.count(bhttp::field::transfer_encoding), c.chunked ? 1u : 0u) << s.out;
    EXPECT_EQ(reply.count(bhttp::field::content_length), 0u) << s.out;
    EXPECT_FALSE(reply.keep_alive());
    EXPECT_EQ(reply[bhttp::field::content_type], "text/event-stream");
    EXPECT_EQ(reply.body(), "data: 1\n\n: k\n\n");
    if (!c.chunked) {
      const std::size_t head = s.out.find("\r\n\r\n");
      ASSERT_NE(head, std::string::npos) << s.out;
      EXPECT_EQ(s.out.substr(head + 4), "data: 1\n\n: k\n\n") << "nothing but the pieces";
    }
    EXPECT_TRUE(s.connectionGone);
  }
}

TEST(ReplyStream, TheCallerGoingOrTheLongestTimePassingStopsTheStream) {
  const struct {
    const char* name;
    bool peerLeaves;
    std::chrono::milliseconds longest;
  } cases[] = {
      {"caller closes", true, std::chrono::seconds(30)},
      {"time is up", false, std::chrono::milliseconds(50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = std::make_shared<FakeStream>(std::deque<std::string>{"data: 1\n\n"},
                                               /*endAfterPieces=*/false, c.longest);
    const Served s = serveStream(stream, c.peerLeaves);
    EXPECT_GE(stream->stops, 1);
    EXPECT_TRUE(stream->waitedForStop) << "next() ended by the stop, not by its own time";
    EXPECT_TRUE(s.connectionGone);
    EXPECT_NE(s.out.find("200 OK"), std::string::npos) << s.out;
  }
}

TEST(ReplyStream, EveryReadAndWriteFailingInTurnEndsTheReplyThereAndLetsTheStreamGo) {
  const std::deque<std::string> pieces{"data: 1\n\n", "data: 2\n\n", ": k\n\n"};
  for (const char* request :
       {"POST /izle HTTP/1.1\r\nHost: x\r\n\r\n", "POST /izle HTTP/1.0\r\nHost: x\r\n\r\n"}) {
    SCOPED_TRACE(request);
    auto whole =
        std::make_shared<FakeStream>(pieces, /*endAfterPieces=*/true, std::chrono::seconds(30));
    const std::string all = serveStream(whole, false, {}, request).out;
    // How many stream operations a whole run takes, counted by failing later and later: once a
    // run is whole, no operation failed.
    for (std::size_t failAt = 1;; ++failAt) {
      SCOPED_TRACE(failAt);
      auto stream =
          std::make_shared<FakeStream>(pieces, /*endAfterPieces=*/true, std::chrono::seconds(30));
      const Served s = serveStream(stream, false, {}, request, failAt);
      EXPECT_TRUE(s.connectionGone) << "nothing is left waiting";
      // What arrived is the start of the whole reply, never a piece out of place.
      EXPECT_EQ(s.out, all.substr(0, s.out.size()));
      // Once the stream was given out, it ended or was stopped: its device is let go.
      if (s.out.find("200 OK") != std::string::npos) {
        EXPECT_TRUE(stream->ended || stream->stops > 0);
      }
      if (s.out == all) break;
      ASSERT_LT(failAt, 100u) << "the run never completes";
    }
  }
}

TEST(ReplyStream, BeyondTheStreamsServedAtOnceTheReplyIs503AndTheStreamStopped) {
  auto stream = std::make_shared<FakeStream>(std::deque<std::string>{"data: 1\n\n"},
                                             /*endAfterPieces=*/true, std::chrono::seconds(30));
  ServeOptions options;
  options.maxStreams = 0;
  const Served s = serveStream(stream, /*peerLeaves=*/false, options);
  EXPECT_NE(s.out.find("503"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find(std::string(detail::kStreamsBusy)), std::string::npos) << s.out;
  EXPECT_EQ(s.out.find("data: 1"), std::string::npos) << s.out;
  EXPECT_EQ(stream->stops, 1);
}

}  // namespace
}  // namespace dravok::http::serving
