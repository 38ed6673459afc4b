// Every step runs on an I/O context of the connection's own, for at most its limit: a step that
// does not end in time is cancelled and reported as the time running out.
#include <boost/asio.hpp>

#include "agent/print/printer_link.h"

namespace dravok::print {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class TcpPrinterLink final : public PrinterLink {
 public:
  TcpPrinterLink() : socket_(io_) {}

  Status open(const NetworkAddress& address, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    tcp::resolver resolver(io_);
    boost::system::error_code ec = asio::error::timed_out;
    tcp::resolver::results_type found;
    resolver.async_resolve(tcp::v4(), address.host, std::to_string(address.port),
                           [&](boost::system::error_code e, tcp::resolver::results_type r) {
                             ec = e;
                             found = std::move(r);
                           });
    if (!runUntil(deadline, [&] { resolver.cancel(); }) || ec) return failure(ec);
    ec = asio::error::timed_out;
    asio::async_connect(socket_, found,
                        [&](boost::system::error_code e, const tcp::endpoint&) { ec = e; });
    if (!runUntil(deadline, [&] { socket_.close(); }) || ec) return failure(ec);
    socket_.set_option(tcp::no_delay(true), ec);
    return {};
  }

  Status write(std::string_view bytes, std::chrono::milliseconds limit) override {
    boost::system::error_code ec = asio::error::timed_out;
    asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                      [&](boost::system::error_code e, std::size_t) { ec = e; });
    if (!runUntil(std::chrono::steady_clock::now() + limit, [&] { socket_.cancel(); }) || ec) {
      return failure(ec);
    }
    return {};
  }

  Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) override {
    std::string data(most, '\0');
    boost::system::error_code ec;
    std::size_t got = 0;
    bool done = false;
    socket_.async_read_some(asio::buffer(data), [&](boost::system::error_code e, std::size_t n) {
      ec = e;
      got = n;
      done = true;
    });
    runUntil(std::chrono::steady_clock::now() + limit, [&] { socket_.cancel(); });
    if (done && !ec) {
      data.resize(got);
      return data;
    }
    // Nothing in time (the read cancelled at its limit).
    if (!done || ec == asio::error::operation_aborted) return std::string();
    return failure(ec);
  }

 private:
  // Runs the step until it ends or the deadline passes; true when it ended. A step cut short is
  // cancelled and run to its end, so that nothing of it is left pending.
  template <class Cancel>
  bool runUntil(std::chrono::steady_clock::time_point deadline, Cancel cancel) {
    io_.restart();
    io_.run_until(deadline);
    if (io_.stopped()) return true;
    cancel();
    io_.restart();
    io_.run();
    return false;
  }

  static Error failure(boost::system::error_code ec) {
    if (!ec || ec == asio::error::operation_aborted) ec = asio::error::timed_out;
    return Error{ec.message()};
  }

  asio::io_context io_;
  tcp::socket socket_;
};

class TcpConnector final : public PrinterConnector {
 public:
  Result<std::unique_ptr<PrinterLink>> connect(const NetworkAddress& address,
                                               std::chrono::milliseconds limit) override {
    auto link = std::make_unique<TcpPrinterLink>();
    if (Status opened = link->open(address, limit); !opened) return opened.error();
    return std::unique_ptr<PrinterLink>(std::move(link));
  }
};

}  // namespace

PrinterConnector& tcpConnector() {
  static TcpConnector connector;
  return connector;
}

}  // namespace dravok::print
