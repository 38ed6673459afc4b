#pragma once
// The way to a network receipt printer: one TCP connection per job, each step with its own time
// limit. The agent's own connector reaches only the addresses it is given (those of the
// settings); the tests use a scripted one.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "agent/print/network_address.h"
#include "common/result.h"

namespace dravok::print {

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;
  // All of the bytes, within the limit; an error when the connection fails or the time runs out
  // first (some of the bytes may have gone).
  virtual Status write(std::string_view bytes, std::chrono::milliseconds limit) = 0;
  // What the printer sends within the limit, at most `most` bytes: "" when it sends nothing in
  // time, an error when the connection fails.
  virtual Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) = 0;
};

class PrinterConnector {
 public:
  virtual ~PrinterConnector() = default;
  virtual Result<std::unique_ptr<PrinterLink>> connect(const NetworkAddress& address,
                                                       std::chrono::milliseconds limit) = 0;
};

// TCP over IPv4, through Boost.Asio.
PrinterConnector& tcpConnector();

}  // namespace dravok::print
