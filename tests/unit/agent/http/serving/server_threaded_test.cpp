#include "agent/http/serving/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/unit/agent/http/every_request.h"

namespace dravok::http::serving {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A server on a free port, serving on a thread of its own until the object goes.
class RunningServer {
 public:
  RunningServer(HeadPhase phase, ServeOptions options) {
    auto bound = Server::bind("127.0.0.1", 0);
    EXPECT_TRUE(bound.ok());
    server_ = std::move(*bound);
    port_ = server_->port();
    thread_ = std::thread(
        [this, phase, options] { stopReason_ = server_->serve(phase, options).message; });
  }
  ~RunningServer() {
    if (thread_.joinable()) stop();
  }
  unsigned short port() const { return port_; }
  // Stops the server and waits until serve() has returned.
  std::string stop() {
    server_->stop();
    thread_.join();
    return stopReason_;
  }

 private:
  std::unique_ptr<Server> server_;
  unsigned short port_ = 0;
  std::thread thread_;
  std::string stopReason_;
};

ServeOptions withTimeouts(ServerTimeouts timeouts) {
  ServeOptions options;
  options.timeouts = timeouts;
  return options;
}

RunningServer startServer(Handler handler, ServerTimeouts timeouts, std::size_t bodyLimit = 0) {
  return RunningServer(everyRequestTo(std::move(handler), bodyLimit), withTimeouts(timeouts));
}

// Sends raw bytes and reads until the server closes or `wait` passes; the wait is only a bound
// for a server that never answers, wide enough for a loaded two-core machine under Wine.
std::string exchange(unsigned short port, const std::string& request,
                     std::chrono::milliseconds wait = std::chrono::seconds(30)) {
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(s, asio::buffer(request));
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  s.non_blocking(true);
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    boost::system::error_code ec;
    const std::size_t n = s.read_some(asio::buffer(buf), ec);
    if (ec == asio::error::would_block) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (ec) break;
    out.append(buf, n);
  }
  return out;
}

Handler echoHandler(std::size_t limit) {
  return [limit](Request& rq, Reply& rp) {
    BodyRead body = rq.readBody(limit);
    rp.setHeader("Content-Type", "text/plain");
    rp.body = rq.method + " " + rq.path + " " + std::to_string(body.data.size()) +
              (body.failed ? " failed" : "");
  };
}

const ServerTimeouts kShort{std::chrono::milliseconds(400), std::chrono::milliseconds(2000)};

TEST(Server, KeepAliveServesSeveralRequestsOnOneConnection) {
  const auto server = startServer(echoHandler(100), kShort, 100);
  const unsigned short port = server.port();
  const std::string out =
      exchange(port,
               "GET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nHost: x\r\nContent-Length: "
               "3\r\n\r\nabcGET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(out.find("GET /a 0"), std::string::npos) << out;
  EXPECT_NE(out.find("POST /b 3"), std::string::npos) << out;
  EXPECT_NE(out.find("GET /c 0"), std::string::npos) << out;
}

TEST(Server, BodyIsReadOnlyUpToTheLimitAndTheConnectionThenCloses) {
  const auto server = startServer(echoHandler(5), kShort, 5);
  const unsigned short port = server.port();
  const std::string out = exchange(port,
                                   "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n"
                                   "0123456789GET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(out.find("POST /p 5"), std::string::npos) << out;
  EXPECT_NE(out.find("Connection: close"), std::string::npos) << out;
  EXPECT_EQ(out.find("/next"), std::string::npos) << "unread body must not be taken as a request";
}

TEST(Server, PercentEncodedPathIsDecoded) {
  const auto server = startServer(echoHandler(0), kShort, 0);
  const unsigned short port = server.port();
  EXPECT_NE(exchange(port, "GET /p%69ng HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .find("GET /ping 0"),
            std::string::npos);
  EXPECT_NE(exchange(port, "GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n").find("400 Bad Request"),
            std::string::npos);
}

TEST(Server, ExpectContinueIsAnsweredWhenTheBodyIsRead) {
  const auto server = startServer(echoHandler(100), kShort, 100);
  const unsigned short port = server.port();
  const std::string out = exchange(port,
                                   "POST /p HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                                   "Content-Length: 2\r\nConnection: close\r\n\r\nok");
  EXPECT_EQ(out.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u) << out;
  EXPECT_NE(out.find("POST /p 2"), std::string::npos) << out;
}

TEST(Server, BadInputIsAnsweredAndTheServerGoesOn) {
  const auto server = startServer(echoHandler(0), kShort, 0);
  const unsigned short port = server.port();
  EXPECT_NE(exchange(port, "THIS IS NOT HTTP\r\n\r\n").find("HTTP/1.1 400 Bad Request"),
            std::string::npos);
  const std::string huge =
      "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1100000, 'a') + "\r\n\r\n";
  EXPECT_NE(exchange(port, huge).find("HTTP/1.1 431"), std::string::npos);
  // One field within the header limit but longer than the parser holds one field.
  const std::string longField =
      "GET / HTTP/1.1\r\nHost: x\r\nOrigin: http://localhost:" + std::string(70000, '9') +
      "\r\n\r\n";
  EXPECT_NE(exchange(port, longField).find("HTTP/1.1 431"), std::string::npos);
  EXPECT_NE(exchange(port, "GET /still HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .find("GET /still 0"),
            std::string::npos);
}

TEST(Server, AHandlerMayTakeLongerThanTheReadDeadline) {
  // Read deadline 200 ms, the handler 600 ms: only the write deadline counts once it runs.
  const auto server = startServer(
      [](Request& rq, Reply& rp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        rp.body = "done " + rq.readBody(100).data;
      },
      ServerTimeouts{std::chrono::milliseconds(200), std::chrono::milliseconds(3000)}, 100);
  const std::string out = exchange(
      server.port(),
      "POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  EXPECT_NE(out.find("done ok"), std::string::npos) << out;
}

TEST(Server, StalledRequestIsClosedAfterTheReadTimeoutWhileOthersAreServed) {
  const auto server = startServer(echoHandler(100), kShort, 100);
  const unsigned short port = server.port();
  std::atomic<bool> stalledClosed{false};
  std::string stalledOut;
  std::thread stalled([&] {
    stalledOut = exchange(port, "POST /slow HTTP/1.1\r\nHost: x\r\nContent-Len",
                          std::chrono::milliseconds(3000));
    stalledClosed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(exchange(port, "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .find("GET /other 0"),
            std::string::npos);
  EXPECT_FALSE(stalledClosed.load()) << "served while the stalled one still waits";
  stalled.join();
  EXPECT_EQ(stalledOut, "") << "a request cut off by the deadline gets no reply";
}

TEST(Server, TwoHundredConcurrentConnections) {
  std::atomic<int> inHandler{0}, maxInHandler{0};
  const auto server = startServer(
      [&](Request&, Reply& rp) {
        const int now = ++inHandler;
        int seen = maxInHandler.load();
        while (now > seen && !maxInHandler.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        --inHandler;
        rp.body = "ok";
      },
      ServerTimeouts{});
  const unsigned short port = server.port();
  // All 200 connections are open at once before any reply is read.
  asio::io_context ioc;
  std::vector<tcp::socket> sockets;
  for (int i = 0; i < 200; ++i) {
    sockets.emplace_back(ioc);
    sockets.back().connect({asio::ip::make_address("127.0.0.1"), port});
  }
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  for (auto& s : sockets) asio::write(s, asio::buffer(request));
  int good = 0;
  for (auto& s : sockets) {
    std::string reply;
    boost::system::error_code ec;
    asio::read(s, asio::dynamic_buffer(reply), ec);
    if (reply.find("200 OK") != std::string::npos) ++good;
  }
  EXPECT_EQ(good, 200);
  EXPECT_GT(maxInHandler.load(), 20) << "connections are served side by side";
}

TEST(Server, RepliesTheServerCannotSendStillGetAnAnswer) {
  const std::string longValue(70000, '9');
  const struct {
    const char* what;
    Handler handler;
    std::string status;
  } cases[] = {
      {"header echoing a long origin",
       [&](Request&, Reply& rp) { rp.setHeader("Access-Control-Allow-Origin", longValue); },
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"location of a long path", [&](Request&, Reply& rp) { rp.setHeader("Location", longValue); },
       "HTTP/1.1 414 URI Too Long\r\n"},
  };
  for (const auto& c : cases) {
    const auto server = startServer(c.handler, kShort);
    const unsigned short port = server.port();
    const std::string out = exchange(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(out.substr(0, c.status.size()), c.status) << c.what;
    EXPECT_NE(exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), "")
        << c.what << ": the server goes on";
  }
}

// Holds handlers until opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

tcp::socket connectTo(asio::io_context& ioc, unsigned short port) {
  tcp::socket s(ioc);
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  return s;
}

// One reply of a kept-alive connection, read up to its end.
std::string readReply(tcp::socket& s) {
  asio::streambuf buf;
  boost::system::error_code ec;
  asio::read_until(s, buf, "\r\n\r\n", ec);
  std::string head(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
  const auto at = head.find("Content-Length: ");
  const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
  const std::size_t headEnd = head.find("\r\n\r\n") + 4;
  if (head.size() < headEnd + length) {
    asio::read(s, buf, asio::transfer_exactly(headEnd + length - head.size()), ec);
  }
  return std::string(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
}

TEST(Server, QuickRequestsAreAnsweredWhileEveryWorkerWaitsOnThreeHundredConnections) {
  Gate gate;
  std::atomic<int> waiting{0};
  ServeOptions options;
  RunningServer server(everyRequestTo(
                           [&](Request& rq, Reply& rp) {
                             if (rq.path == "/slow") {
                               ++waiting;
                               gate.wait();
                             }
                             rp.body = rq.path;
                           },
                           0, [](const Request& rq) { return rq.path == "/ping"; }),
                       options);
  asio::io_context ioc;
  std::vector<tcp::socket> sockets;
  for (int i = 0; i < 300; ++i) {
    sockets.push_back(connectTo(ioc, server.port()));
    asio::write(sockets.back(), asio::buffer(std::string("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n")));
  }
  while (waiting.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const std::string ping =
      exchange(server.port(), "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const int waitingDuringPing = waiting.load();
  gate.open();
  EXPECT_NE(ping.find("200 OK"), std::string::npos) << ping;
  EXPECT_LT(waitingDuringPing, 300) << "handlers that wait are bounded by the workers";

  int answered = 0;
  for (auto& s : sockets) {
    if (readReply(s).find("/slow") != std::string::npos) ++answered;
  }
  EXPECT_EQ(answered, 300) << "queued requests are served once workers are free";
}

TEST(Server, ConnectionsBeyondTheCapAreRefusedClearlyAndServedOnceOthersClose) {
  ServeOptions options;
  options.maxConnections = 3;
  RunningServer server(everyRequestTo([](Request&, Reply& rp) { rp.body = "ok"; }), options);
  asio::io_context ioc;
  std::vector<tcp::socket> held;
  const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  for (int i = 0; i < 3; ++i) {
    held.push_back(connectTo(ioc, server.port()));
    asio::write(held.back(), asio::buffer(get));
    ASSERT_NE(readReply(held.back()).find("200 OK"), std::string::npos);
  }

  const std::string refused =
      exchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << refused;
  EXPECT_NE(refused.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
  EXPECT_NE(refused.find("{\"error\":\"Çok fazla bağlantı açık"), std::string::npos) << refused;
  EXPECT_NE(refused.find("\"ok\":false}"), std::string::npos) << refused;

  // The held connections are still served; once one closes, a new one is served again.
  asio::write(held[0], asio::buffer(get));
  EXPECT_NE(readReply(held[0]).find("200 OK"), std::string::npos);
  held[2].close();
  std::string again;
  for (int attempt = 0; attempt < 100 && again.find("200 OK") == std::string::npos; ++attempt) {
    again = exchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  EXPECT_NE(again.find("200 OK"), std::string::npos) << again;
}

TEST(Server, StopEndsServingWithOpenConnectionsAndFreesThePort) {
  std::atomic<int> handled{0};
  ServeOptions options = withTimeouts(ServerTimeouts{});
  auto server = std::make_unique<RunningServer>(everyRequestTo(
                                                    [&](Request&, Reply& rp) {
                                                      ++handled;
                                                      rp.body = "done";
                                                    },
                                                    std::size_t{100}),
                                                options);
  const unsigned short port = server->port();
  asio::io_context ioc;
  tcp::socket idle = connectTo(ioc, port);
  tcp::socket midBody = connectTo(ioc, port);
  asio::write(
      midBody,
      asio::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n12")));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  EXPECT_EQ(server->stop(), "sunucu durduruldu");
  EXPECT_EQ(handled.load(), 0) << "a request whose body never came whole is not handled";
  server.reset();
  EXPECT_TRUE(Server::bind("127.0.0.1", port).ok()) << "the port is free again";
}

// Sends `head`, then `piece` again and again until the server answers or closes or `most`
// bytes are out; returns what came back and how many bytes were sent.
struct Flood {
  std::string reply;
  std::size_t sent = 0;
};
Flood flood(unsigned short port, const std::string& head, const std::string& piece,
            std::size_t most) {
  asio::io_context ioc;
  tcp::socket s = connectTo(ioc, port);
  asio::write(s, asio::buffer(head));
  s.non_blocking(true);
  Flood out;
  char buf[4096];
  bool closed = false;
  while (!closed && out.sent < most) {
    boost::system::error_code ec;
    const std::size_t n = s.write_some(asio::buffer(piece), ec);
    if (!ec) out.sent += n;
    if (ec && ec != asio::error::would_block) closed = true;
    for (;;) {
      const std::size_t got = s.read_some(asio::buffer(buf), ec);
      if (ec == asio::error::would_block) break;
      if (ec) {
        closed = true;
        break;
      }
      out.reply.append(buf, got);
    }
    if (ec == asio::error::would_block && n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return out;
}

TEST(Server, ChunkLinesAndTrailersWithoutEndAreRefusedNotHeld) {
  constexpr std::size_t kMost = 64u << 20;
  const std::string chunked = "POST /p HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* what;
    std::string head;
  } cases[] = {
      {"a chunk line", chunked + "1;"},
      {"a trailer", chunked + "1\r\na\r\n0\r\nX-T: "},
  };
  for (const auto& c : cases) {
    const auto server = startServer(echoHandler(1 << 20), ServerTimeouts{}, 1 << 20);
    const Flood f = flood(server.port(), c.head, std::string(65536, 'a'), kMost);
    EXPECT_NE(f.reply.find(" failed"), std::string::npos) << c.what << ": " << f.reply;
    EXPECT_NE(f.reply.find("Connection: close"), std::string::npos) << c.what;
    // What the kernel's buffers take in besides; the server itself holds at most 128 KiB.
    EXPECT_LT(f.sent, 16u << 20) << c.what << ": the server kept reading";
  }
}

TEST(Server, ReadDeadlineHoldsWhileBytesKeepComing) {
  std::atomic<int> handled{0};
  const auto server = startServer(
      [&](Request&, Reply&) { ++handled; },
      ServerTimeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(2000)}, 1u << 30);
  const Flood f =
      flood(server.port(), "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000000\r\n\r\n",
            std::string(65536, 'a'), std::size_t{8} << 30);
  EXPECT_LT(f.sent, std::size_t{8} << 30) << "the connection was cut at its deadline";
  EXPECT_EQ(f.reply, "");
  EXPECT_EQ(handled.load(), 0);
}

TEST(Server, SlowBodiesHoldNoWorker) {
  // Far more senders than workers, each with a head and one byte of its body.
  std::atomic<int> handled{0};
  ServeOptions options =
      withTimeouts(ServerTimeouts{std::chrono::seconds(30), std::chrono::seconds(30)});
  RunningServer server(everyRequestTo(
                           [&](Request& rq, Reply& rp) {
                             ++handled;
                             rp.body = rq.path + " " + rq.readBody(100).data;
                           },
                           std::size_t{100}),
                       options);
  asio::io_context ioc;
  std::vector<tcp::socket> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(connectTo(ioc, server.port()));
    asio::write(
        slow.back(),
        asio::buffer(std::string("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n1")));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string other =
      exchange(server.port(), "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
               std::chrono::milliseconds(10000));
  EXPECT_NE(other.find("/other "), std::string::npos) << other;
  EXPECT_EQ(handled.load(), 1) << "no handler ran for a body still on its way";

  // Once a body is whole, its handler gets all of it.
  asio::write(slow[0], asio::buffer(std::string("2")));
  EXPECT_NE(readReply(slow[0]).find("/slow 12"), std::string::npos);
}

TEST(Server, LargeBodiesAreServedAFewAtATimeWhileEveryOtherRequestGoesOn) {
  Gate gate;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  ServeOptions options =
      withTimeouts(ServerTimeouts{std::chrono::seconds(30), std::chrono::seconds(30)});
  RunningServer server(everyRequestTo(
                           [&](Request& rq, Reply& rp) {
                             const std::size_t size = rq.readBody(1 << 20).data.size();
                             if (rq.path == "/print") {
                               const int now = ++running;
                               int seen = most.load();
                               while (now > seen && !most.compare_exchange_weak(seen, now)) {
                               }
                               gate.wait();
                               --running;
                             }
                             rp.body = rq.path + " " + std::to_string(size);
                           },
                           std::size_t{1} << 20),
                       options);
  asio::io_context ioc;
  const auto post = [](const std::string& path, std::size_t size) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(size) +
           "\r\n\r\n" + std::string(size, 'a');
  };
  std::vector<tcp::socket> large;
  for (int i = 0; i < 32; ++i) {
    large.push_back(connectTo(ioc, server.port()));
    asio::write(large.back(), asio::buffer(post("/print", 200 << 10)));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (running.load() < static_cast<int>(kMaxLargeBodies) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(running.load(), static_cast<int>(kMaxLargeBodies));

  // While they are handled, every other request is served: no body, or a small one on the
  // same route limit.
  const std::string ping =
      exchange(server.port(), "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(ping.find("/ping 0"), std::string::npos) << ping;
  tcp::socket small = connectTo(ioc, server.port());
  asio::write(small, asio::buffer(post("/small", 1000)));
  EXPECT_NE(readReply(small).find("/small 1000"), std::string::npos);

  gate.open();
  int served = 0;
  int refused = 0;
  for (auto& s : large) {
    const std::string reply = readReply(s);
    if (reply.find("/print 204800") != std::string::npos) ++served;
    if (reply.rfind("HTTP/1.1 503", 0) == 0 &&
        reply.find("başka büyük istekleri işliyor") != std::string::npos) {
      ++refused;
    }
  }
  EXPECT_EQ(served, static_cast<int>(kMaxLargeBodies));
  EXPECT_EQ(refused, 32 - static_cast<int>(kMaxLargeBodies));
  EXPECT_EQ(most.load(), static_cast<int>(kMaxLargeBodies));

  // The places come back with the replies.
  tcp::socket later = connectTo(ioc, server.port());
  asio::write(later, asio::buffer(post("/print", 200 << 10)));
  EXPECT_NE(readReply(later).find("/print 204800"), std::string::npos);
}

TEST(Server, ARequestWhoseReplyCanNoLongerBeSentIsNotHandled) {
  // Every worker is held past the write deadline of the requests queued behind them.
  Gate gate;
  std::atomic<int> started{0};
  RunningServer server(
      everyRequestTo([&](Request& rq, Reply& rp) {
        ++started;
        if (rq.path == "/hold") gate.wait();
        rp.body = rq.path;
      }),
      withTimeouts(ServerTimeouts{std::chrono::seconds(10), std::chrono::milliseconds(300)}));
  asio::io_context ioc;
  std::vector<tcp::socket> holders;
  for (int i = 0; i < 32; ++i) {
    holders.push_back(connectTo(ioc, server.port()));
    asio::write(holders.back(), asio::buffer(std::string("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n")));
  }
  while (started.load() < 32) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  tcp::socket late = connectTo(ioc, server.port());
  asio::write(late, asio::buffer(std::string("GET /late HTTP/1.1\r\nHost: x\r\n\r\n")));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  gate.open();
  std::string reply;
  boost::system::error_code ec;
  asio::read(late, asio::dynamic_buffer(reply), ec);
  EXPECT_EQ(reply, "") << "closed without a reply";
  EXPECT_EQ(started.load(), 32) << "the late request was never carried out";
}

TEST(Server, SecondBindOfTheSamePortFails) {
  auto first = Server::bind("127.0.0.1", 0);
  ASSERT_TRUE(first.ok());
  auto second = Server::bind("127.0.0.1", (*first)->port());
  EXPECT_FALSE(second.ok());
}

}  // namespace
}  // namespace dravok::http::serving

namespace dravok::http::serving {
namespace {

// Every answer to a request whose head was read is told once, with its path and status: a
// handler's, an answer on the head, and a stream's head.
TEST(Server, EveryAnswerIsToldOnceWithItsPathAndStatus) {
  std::mutex mutex;
  std::condition_variable told;
  std::vector<std::pair<std::string, unsigned>> answers;
  ServeOptions options;
  options.onAnswer = [&](const std::string& path, unsigned status,
                         std::chrono::steady_clock::duration took) {
    EXPECT_GE(took.count(), 0);
    std::lock_guard lock(mutex);
    answers.emplace_back(path, status);
    told.notify_all();
  };
  struct OneEvent final : ReplyStream {
    bool sent = false;
    std::optional<std::string> next() override {
      if (sent) return std::nullopt;
      sent = true;
      return std::string("data: 1\n\n");
    }
    void stop() override {}
    std::chrono::milliseconds longest() const override { return std::chrono::seconds(5); }
  };
  const HeadPhase phase = [](const Request& request) -> HeadDecision {
    if (request.path == "/yasak") {
      Reply refused;
      refused.status = 403;
      refused.body = "{}";
      return refused;
    }
    return Route{[](Request& rq, Reply& rp) {
                   if (rq.path == "/olaylar") {
                     rp.stream = std::make_shared<OneEvent>();
                   } else {
                     rp.status = rq.path == "/yok" ? 404 : 200;
                     rp.body = "x";
                   }
                 },
                 {}};
  };
  RunningServer server(phase, options);
  for (const char* path : {"/ping", "/yasak", "/yok", "/olaylar", "/%C3%BCr%C3%BCn"}) {
    (void)exchange(server.port(), "GET " + std::string(path) +
                                      " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return answers.size() >= 5; }));
  EXPECT_EQ(
      answers,
      (std::vector<std::pair<std::string, unsigned>>{
          {"/ping", 200}, {"/yasak", 403}, {"/yok", 404}, {"/olaylar", 200}, {"/ürün", 200}}));
}

}  // namespace
}  // namespace dravok::http::serving
