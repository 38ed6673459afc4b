// The client that talks to a running agent, against programs on the port that are not one.

#include "agent/instance/agent_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <thread>

namespace dravok::instance {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Accepts one connection, reads the request head, writes `head`, then `piece` again and again
// until the client goes or `most` bytes are out.
class Squatter {
 public:
  Squatter(std::string head, std::string piece, std::size_t most)
      : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this, head = std::move(head), piece = std::move(piece), most] {
      boost::system::error_code ec;
      tcp::socket s = acceptor_.accept(ec);
      if (ec) return;
      asio::streambuf request;
      asio::read_until(s, request, "\r\n\r\n", ec);
      asio::write(s, asio::buffer(head), ec);
      while (!ec && sent_ < most) sent_ += asio::write(s, asio::buffer(piece), ec);
    });
  }
  ~Squatter() {
    if (thread_.joinable()) thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  // Waits until the client has gone; what was sent until then.
  std::size_t sentInAll() {
    thread_.join();
    return sent_;
  }

 private:
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

TEST(AgentClient, AReplyThatNeverEndsIsCutOffWithoutGrowingMemory) {
  constexpr std::size_t kMost = 256u << 20;
  const std::string piece(64 << 10, 'a');
  const struct {
    const char* what;
    std::string head;
  } cases[] = {
      {"a chunk line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;"},
      {"a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\nX-T: "},
      {"a header", "HTTP/1.1 200 OK\r\nX-T: "},
      {"a body past its length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"},
  };
  for (const auto& c : cases) {
    Squatter squatter(c.head, piece, kMost);
    const auto answer = callAgent({"127.0.0.1", squatter.port()}, {"POST", "/quit", "", ""}, 60s);
    EXPECT_FALSE(answer.ok()) << c.what;
    // What the kernel's buffers take in besides; the client itself holds at most 128 KiB.
    EXPECT_LT(squatter.sentInAll(), 16u << 20) << c.what << ": the client kept reading";
  }
}

TEST(AgentClient, TheDeadlineHoldsWhileBytesKeepComing) {
  // Within its length, but slower than the deadline allows: a trickle that never stops.
  Squatter squatter("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", std::string(1, 'a'),
                    std::size_t{1} << 40);
  const auto answer = callAgent({"127.0.0.1", squatter.port()}, {"GET", "/ping", "", ""}, 300ms);
  ASSERT_FALSE(answer.ok());
}

}  // namespace
}  // namespace dravok::instance
