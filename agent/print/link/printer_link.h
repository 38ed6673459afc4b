#pragma once
// The way to a network receipt printer: one TCP connection per job, each step with its own time
// limit. The agent's own connector reaches only the addresses it is given (those of the
// settings); the tests use a scripted one.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "agent/print/link/network_address.h"
#include "common/result.h"

namespace dravok::print::link {

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;
  // All of the bytes; an error when the connection fails or the printer takes no byte for
  // `stall` (a long receipt to a slow printer is no failure while it goes on). What the printer
  // sends meanwhile is kept for read().
  virtual Status write(std::string_view bytes, std::chrono::milliseconds stall) = 0;
  // What the printer has sent, at most `most` bytes: at once when something has come, else what
  // comes within `limit` ("" when nothing does); an error when the connection has failed and
  // nothing is left to read.
  virtual Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) = 0;
};

class PrinterConnector {
 public:
  virtual ~PrinterConnector() = default;
  // A connection within `limit`, the host name's lookup included.
  virtual Result<std::unique_ptr<PrinterLink>> connect(const NetworkAddress& address,
                                                       std::chrono::milliseconds limit) = 0;
};

// TCP over IPv4, through Boost.Asio; host names looked up off the request path (HostLookups).
PrinterConnector& tcpConnector();

}  // namespace dravok::print::link
