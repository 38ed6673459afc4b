// TCP link to the register over Boost.Asio: one io_context per link, every operation bounded by
// the exchange's deadline.

#include <boost/asio.hpp>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/tcp_transport.h"

namespace dravok::pcposokc {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

class TcpTransport : public Transport {
 public:
  TcpTransport(std::string host, int port, HostLookup lookup)
      : host_(std::move(host)), port_(port), lookup_(std::move(lookup)) {}
  ~TcpTransport() override { close(); }

  int open(SteadyClock::time_point deadline) override {
    close();
    // A NUL would cut the name short on its way to the resolver: another host than the one set.
    if (host_.empty() || host_.find('\0') != std::string::npos || port_ < 1 || port_ > 65535) {
      return ECR_ERR_PARAM;
    }
    const auto port = static_cast<unsigned short>(port_);
    error_code ec;
    tcp::endpoint endpoint;
    const auto address = asio::ip::make_address(host_, ec);
    if (!ec) {
      endpoint = tcp::endpoint(address, port);
    } else {
      auto found = lookupHost(lookup_, host_, port, deadline);
      if (!found) return ECR_ERR_OPEN;
      endpoint = *found;
    }
    error_code result = asio::error::would_block;
    socket_.async_connect(endpoint, [&](const error_code& e) { result = e; });
    runUntil(deadline);
    if (result) {
      socket_.close(ec);
      return ECR_ERR_OPEN;
    }
    socket_.set_option(tcp::no_delay(true), ec);
    return ECR_OK;
  }

  bool isOpen() const override { return socket_.is_open(); }

  int write(const std::string& bytes, SteadyClock::time_point deadline) override {
    if (!socket_.is_open()) return ECR_ERR_LINK;
    error_code result = asio::error::would_block;
    asio::async_write(socket_, asio::buffer(bytes),
                      [&](const error_code& e, std::size_t) { result = e; });
    runUntil(deadline);
    if (result == asio::error::operation_aborted) return ECR_ERR_TIMEOUT;
    if (result) {
      close();
      return ECR_ERR_LINK;
    }
    return ECR_OK;
  }

  int read(std::string& out, SteadyClock::time_point deadline) override {
    if (!socket_.is_open()) return ECR_ERR_LINK;
    char buf[4096];
    error_code result = asio::error::would_block;
    std::size_t got = 0;
    socket_.async_read_some(asio::buffer(buf), [&](const error_code& e, std::size_t n) {
      result = e;
      got = n;
    });
    runUntil(deadline);
    out.append(buf, got);
    if (result == asio::error::operation_aborted) return ECR_OK;
    if (result) {
      close();
      return got > 0 ? ECR_OK : ECR_ERR_LINK;
    }
    return ECR_OK;
  }

  void close() override {
    error_code ignored;
    if (socket_.is_open()) {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
      socket_.close(ignored);
    }
  }

  std::string describe() const override { return "TCP " + host_ + ":" + std::to_string(port_); }

 private:
  // Runs the pending operation until it completes or the deadline passes; then it is cancelled
  // and its handler sees operation_aborted (unless it completed in the meantime).
  void runUntil(SteadyClock::time_point deadline) {
    io_.restart();
    io_.run_until(deadline);
    if (!io_.stopped()) {
      error_code ignored;
      socket_.cancel(ignored);
      io_.run();
    }
  }

  std::string host_;
  int port_;
  HostLookup lookup_;
  asio::io_context io_{1};
  tcp::socket socket_{io_};
};

}  // namespace

std::unique_ptr<Transport> makeTcpTransport(const std::string& host, int port, HostLookup lookup) {
  return std::make_unique<TcpTransport>(host, port, std::move(lookup));
}

}  // namespace dravok::pcposokc
