// A printer on a serial port: the port opened for the job with the printer's line settings, its
// writes in pieces that each must make progress within the stall limit (a receipt may take many
// seconds on a slow line), its reads taking the answers as they come.
#include "agent/print/link/printer_link.h"
#include "agent/serial/serial_port.h"

namespace dravok::print::link {

namespace {

class SerialPrinterLink final : public PrinterLink {
 public:
  explicit SerialPrinterLink(serial::SerialPort port) : port_(std::move(port)) {}

  Status write(std::string_view bytes, std::chrono::milliseconds stall) override {
    return port_.writeAll(bytes, stall);
  }

  Result<std::string> read(std::size_t most, std::chrono::milliseconds limit) override {
    return port_.readSome(most, limit);
  }

 private:
  serial::SerialPort port_;
};

class SerialConnector final : public PrinterConnector {
 public:
  SerialConnector(serial::SerialPorts& ports, serial::LineSettings line, Clock& clock)
      : ports_(ports), line_(std::move(line)), clock_(clock) {}

  // Opening a port takes no time worth a limit: it is there or not, free or held.
  Result<std::unique_ptr<PrinterLink>> connect(std::chrono::milliseconds) override {
    auto opened = serial::openSerial(ports_, line_, clock_);
    if (!opened) return Error{line_.port + " açılamadı: " + opened.error().message};
    return std::unique_ptr<PrinterLink>(std::make_unique<SerialPrinterLink>(std::move(*opened)));
  }

 private:
  serial::SerialPorts& ports_;
  const serial::LineSettings line_;
  Clock& clock_;
};

}  // namespace

std::shared_ptr<PrinterConnector> serialWay(serial::SerialPorts& ports, serial::LineSettings line,
                                            Clock& clock) {
  return std::make_shared<SerialConnector>(ports, serial::withLineDefaults(std::move(line)), clock);
}

}  // namespace dravok::print::link
