// A network printer's link: one TCP connection for the job, each write making progress within
// its stall limit, each read taking the answers as they come. What the printer sends while a
// receipt goes out waits in the system's buffer for the next read.
#include <boost/asio/ip/address_v4.hpp>

#include "agent/print/link/host_lookups.h"
#include "agent/print/link/printer_link.h"
#include "agent/print/link/tcp_connection.h"

namespace dravok::print::link {

namespace {

class TcpPrinterLink final : public PrinterLink {
 public:
  explicit TcpPrinterLink(TcpConnection connection) : connection_(std::move(connection)) {}

  Status write(std::string_view bytes, std::chrono::milliseconds stall) override {
    while (!bytes.empty()) {
      // Each piece the system takes is progress: the limit counts from the last one.
      auto taken = connection_.sendSome(bytes, stall);
      if (!taken) return taken.error();
      if (*taken == 0) return timedOut();
      bytes.remove_prefix(*taken);
    }
    return {};
  }

  Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) override {
    return connection_.receiveSome(most, limit);
  }

  bool questionsInTurn() const override { return true; }

 private:
  TcpConnection connection_;
};

HostLookups& hostLookups() {
  static HostLookups lookups{systemLookup};
  return lookups;
}

class TcpConnector final : public PrinterConnector {
 public:
  explicit TcpConnector(NetworkAddress address) : address_(std::move(address)) {}

  Result<std::unique_ptr<PrinterLink>> connect(std::chrono::milliseconds limit) override {
    const auto deadline = TcpConnection::SteadyClock::now() + limit;
    auto found = hostLookups().addressesOf(address_.host, limit);
    if (!found) return found.error();
    std::vector<Ipv4Endpoint> endpoints;
    for (const auto& text : *found) {
      boost::system::error_code ec;
      const auto ip = boost::asio::ip::make_address_v4(text, ec);
      if (!ec) endpoints.push_back({ip.to_bytes(), address_.port});
    }
    if (endpoints.empty()) return Error{"adres bulunamadı"};
    auto connection = TcpConnection::open(endpoints, deadline);
    if (!connection) return connection.error();
    return std::unique_ptr<PrinterLink>(std::make_unique<TcpPrinterLink>(std::move(*connection)));
  }

 private:
  NetworkAddress address_;
};

}  // namespace

std::shared_ptr<PrinterConnector> tcpWay(const NetworkAddress& address) {
  return std::make_shared<TcpConnector>(address);
}

}  // namespace dravok::print::link
