// Every step runs on an I/O context of the connection's own, for at most its limit: a step that
// does not end in time is cancelled and reported as the time running out. A read stays posted
// for the whole connection, so the printer's answers are taken in while a receipt goes out.
#include <array>
#include <boost/asio.hpp>

#include "agent/print/link/host_lookups.h"
#include "agent/print/link/printer_link.h"

namespace dravok::print::link {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

class TcpPrinterLink final : public PrinterLink {
 public:
  TcpPrinterLink() : socket_(io_) {}

  Status open(const std::vector<tcp::endpoint>& endpoints, SteadyClock::time_point deadline) {
    boost::system::error_code ec = asio::error::timed_out;
    bool done = false;
    asio::async_connect(socket_, endpoints, [&](boost::system::error_code e, const tcp::endpoint&) {
      ec = e;
      done = true;
    });
    if (!runUntil(deadline, done) || ec) return failure(ec);
    socket_.set_option(tcp::no_delay(true), ec);
    readOn();
    return {};
  }

  Status write(std::string_view bytes, std::chrono::milliseconds stall) override {
    while (!bytes.empty()) {
      boost::system::error_code ec = asio::error::timed_out;
      std::size_t taken = 0;
      bool done = false;
      socket_.async_write_some(asio::buffer(bytes.data(), bytes.size()),
                               [&](boost::system::error_code e, std::size_t n) {
                                 ec = e;
                                 taken = n;
                                 done = true;
                               });
      // Each piece the system takes is progress: the limit counts from the last one.
      if (!runUntil(SteadyClock::now() + stall, done) || ec) return failure(ec);
      bytes.remove_prefix(taken);
    }
    return {};
  }

  Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) override {
    io_.restart();
    io_.poll();
    const auto deadline = SteadyClock::now() + limit;
    while (inbox_.empty() && !readFailed_ && SteadyClock::now() < deadline) {
      io_.restart();
      io_.run_one_until(deadline);
    }
    if (inbox_.empty()) {
      if (readFailed_) return failure(readError_);
      return std::string();
    }
    std::string out = inbox_.substr(0, most);
    inbox_.erase(0, out.size());
    return out;
  }

 private:
  // The read that takes in whatever the printer sends, posted again after each piece.
  void readOn() {
    socket_.async_read_some(asio::buffer(piece_),
                            [this](boost::system::error_code ec, std::size_t n) {
                              inbox_.append(piece_.data(), n);
                              if (ec) {
                                readFailed_ = true;
                                readError_ = ec;
                                return;
                              }
                              readOn();
                            });
  }

  // Runs handlers until `done` or the deadline; true when done. A step cut short is cancelled
  // and run to its end, so that nothing of it is left pending (the read posted for the whole
  // connection ends with it: the connection is of no use after a failed step).
  bool runUntil(SteadyClock::time_point deadline, const bool& done) {
    while (!done && SteadyClock::now() < deadline) {
      io_.restart();
      io_.run_one_until(deadline);
    }
    if (done) return true;
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    socket_.close(ignored);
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
  std::array<char, 256> piece_{};
  std::string inbox_;
  bool readFailed_ = false;
  boost::system::error_code readError_;
};

HostLookups& hostLookups() {
  static HostLookups lookups{systemLookup};
  return lookups;
}

class TcpConnector final : public PrinterConnector {
 public:
  explicit TcpConnector(NetworkAddress address) : address_(std::move(address)) {}

  Result<std::unique_ptr<PrinterLink>> connect(std::chrono::milliseconds limit) override {
    const NetworkAddress& address = address_;
    const auto deadline = SteadyClock::now() + limit;
    auto found = hostLookups().addressesOf(address.host, limit);
    if (!found) return found.error();
    std::vector<tcp::endpoint> endpoints;
    for (const auto& text : *found) {
      boost::system::error_code ec;
      const auto ip = asio::ip::make_address_v4(text, ec);
      if (!ec) endpoints.emplace_back(ip, address.port);
    }
    if (endpoints.empty()) return Error{"adres bulunamadı"};
    auto link = std::make_unique<TcpPrinterLink>();
    if (Status opened = link->open(endpoints, deadline); !opened) return opened.error();
    return std::unique_ptr<PrinterLink>(std::move(link));
  }

 private:
  NetworkAddress address_;
};

}  // namespace

std::shared_ptr<PrinterConnector> tcpWay(const NetworkAddress& address) {
  return std::make_shared<TcpConnector>(address);
}

}  // namespace dravok::print::link
