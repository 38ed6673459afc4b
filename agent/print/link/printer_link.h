#pragma once
// The way to a receipt printer reached directly: one link per job, each step with its own time
// limit, over TCP to a network printer or over a serial port. Each printer has its own way, which
// reaches only the place it is given (that of the settings); the tests use scripted ones.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "agent/print/link/network_address.h"
#include "agent/serial/line_settings.h"
#include "agent/serial/serial_ports.h"
#include "common/clock.h"
#include "common/result.h"

namespace dravok::print::link {

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;
  // All of the bytes; an error when the link fails or the printer takes no byte for `stall` (a
  // long receipt to a slow printer is no failure while it goes on). What the printer sends
  // meanwhile is kept for read().
  virtual Status write(std::string_view bytes, std::chrono::milliseconds stall) = 0;
  // What the printer has sent, at most `most` bytes: at once when something has come, else what
  // comes within `limit` ("" when nothing does); an error when the link has failed and nothing
  // is left to read.
  virtual Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) = 0;
  // Whether each status question goes once the answer before it has come. Over TCP a printer
  // that sends an answer alone holds the next until it is acknowledged (Nagle), which a system
  // with nothing to send does only 40 ms (Linux) to 200 ms (Windows) later; the next question
  // carries that acknowledgement at once. A serial line takes them all in one write.
  virtual bool questionsInTurn() const { return false; }
};

class PrinterConnector {
 public:
  virtual ~PrinterConnector() = default;
  // A link to its printer within `limit` (a host name's lookup included).
  virtual Result<std::unique_ptr<PrinterLink>> connect(std::chrono::milliseconds limit) = 0;
};

// TCP over IPv4 to this address, through Boost.Asio; host names looked up off the request path
// (HostLookups, one for all the addresses).
std::shared_ptr<PrinterConnector> tcpWay(const NetworkAddress& address);

// The serial port of `line`, opened for each job with its line settings (defaults applied) and
// closed after it; its waits measured on `clock`.
std::shared_ptr<PrinterConnector> serialWay(serial::SerialPorts& ports, serial::LineSettings line,
                                            Clock& clock = systemClock());

}  // namespace dravok::print::link
