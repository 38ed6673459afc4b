// A network printer's link over real loopback sockets (natively and under Wine), against a
// printer played by a thread of the test: the bytes arrive whole and in order, the printer's
// answers come back as they come, a read with nothing there ends at its limit, a printer that
// closes or refuses the connection is an error, and a printer that takes nothing stalls a
// write only up to its limit.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <future>
#include <string>
#include <thread>

#include "agent/print/link/printer_link.h"
#include "agent/print/link/tcp_connection.h"

namespace dravok::print::link {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A printer on a loopback port: `play` runs on its own thread with the accepted connection.
class PlayedPrinter {
 public:
  template <class Play>
  explicit PlayedPrinter(Play play)
      : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this, play] {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (!ec) play(socket);
    });
  }
  ~PlayedPrinter() { thread_.join(); }

  NetworkAddress address() const { return {"127.0.0.1", acceptor_.local_endpoint().port()}; }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

std::unique_ptr<PrinterLink> linkTo(const NetworkAddress& address) {
  auto link = tcpWay(address)->connect(5s);
  EXPECT_TRUE(link) << (link ? "" : link.error().message);
  return link ? std::move(*link) : nullptr;
}

// Reads until `count` bytes have come (each read waiting up to 5 s) or the link fails.
std::string readAll(PrinterLink& link, std::size_t count) {
  std::string got;
  while (got.size() < count) {
    auto piece = link.read(count - got.size(), 5s);
    if (!piece || piece->empty()) break;
    got += *piece;
  }
  return got;
}

TEST(TcpPrinterLink, TheBytesArriveWholeAndTheAnswersComeBackAsTheyCome) {
  // More than the system's buffers hold at once, so that a write waits for the printer.
  std::string receipt(4 << 20, '\0');
  for (std::size_t i = 0; i < receipt.size(); ++i) receipt[i] = static_cast<char>(i * 7 % 251);
  std::promise<std::string> received;
  PlayedPrinter printer([&](tcp::socket& socket) {
    std::string got(receipt.size(), '\0');
    boost::system::error_code ec;
    asio::read(socket, asio::buffer(got), ec);
    received.set_value(got);
    asio::write(socket, asio::buffer(std::string("\x12\x16")), ec);
    // Holds the connection open until the agent's side closes it.
    char rest;
    socket.read_some(asio::buffer(&rest, 1), ec);
  });
  auto link = linkTo(printer.address());
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->questionsInTurn());
  // Nothing has come yet: a read that may not wait finds nothing.
  auto none = link->read(16, 0ms);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, "");
  ASSERT_TRUE(link->write(receipt, 10s).ok());
  EXPECT_TRUE(received.get_future().get() == receipt);
  EXPECT_EQ(readAll(*link, 2), "\x12\x16");
  // Nothing more comes: the read ends at its limit with nothing.
  auto quiet = link->read(16, 50ms);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(*quiet, "");
}

TEST(TcpPrinterLink, APrinterThatClosesIsAnErrorOnceWhatItSentIsRead) {
  PlayedPrinter printer([](tcp::socket& socket) {
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(std::string("\x12")), ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  });
  auto link = linkTo(printer.address());
  ASSERT_TRUE(link);
  EXPECT_EQ(readAll(*link, 1), "\x12");
  Result<std::string> after = link->read(16, 5s);
  for (int i = 0; i < 100 && after && after->empty(); ++i) after = link->read(16, 5s);
  EXPECT_FALSE(after.ok());
}

TEST(TcpPrinterLink, AWriteToAPrinterThatTakesNothingEndsAtItsLimit) {
  std::promise<void> done;
  auto finished = done.get_future();
  PlayedPrinter printer([&](tcp::socket&) { finished.wait(); });
  auto link = linkTo(printer.address());
  ASSERT_TRUE(link);
  // Far more than any system buffers on the way: the write stops making progress and fails.
  const std::string endless(64 << 20, 'x');
  const Status written = link->write(endless, 200ms);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, timedOut().message);
  done.set_value();
}

TEST(TcpPrinterLink, ARefusedConnectionFailsWithTheSystemsWordsAndTheNextAddressIsTried) {
  // A port that is bound but never listens refuses every connection.
  asio::io_context io;
  tcp::socket bound(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto refusing = bound.local_endpoint().port();
  const Ipv4Endpoint closed{{127, 0, 0, 1}, refusing};
  auto refused = TcpConnection::open({closed}, TcpConnection::SteadyClock::now() + 5s);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message, timedOut().message);
  EXPECT_FALSE(tcpWay({"127.0.0.1", refusing})->connect(5s).ok());

  PlayedPrinter printer([](tcp::socket& socket) {
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(std::string("\x12")), ec);
  });
  auto opened = TcpConnection::open({closed, {{127, 0, 0, 1}, printer.address().port}},
                                    TcpConnection::SteadyClock::now() + 5s);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  auto answer = opened->receiveSome(1, 5s);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "\x12");
}

}  // namespace
}  // namespace dravok::print::link
