// Serial link on a COM port (the register's USB virtual COM port).

#include <windows.h>

#include <algorithm>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/transport.h"
#include "common/system/windows_handles.h"
#include "common/text/serial_port_name.h"
#include "common/text/utf.h"

namespace dravok::pcposokc {
namespace {

class SerialTransport : public Transport {
 public:
  explicit SerialTransport(std::string name) : name_(std::move(name)) {}

  int open(SteadyClock::time_point) override {
    close();
    // Only a port name reaches CreateFileW: a path would open (and the echo overwrite) a file.
    if (!isSerialPortName(name_)) return ECR_ERR_PARAM;
    handle_.reset(CreateFileW(toWide("\\\\.\\" + name_).c_str(), GENERIC_READ | GENERIC_WRITE,
                              0,              // no sharing: the register has one master
                              nullptr,        // default security
                              OPEN_EXISTING,  // ports exist or not
                              0,              // synchronous; time limits come from the port
                              nullptr));
    if (!handle_) return ECR_ERR_OPEN;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // A handle without a line state is no serial port (a named device that is something else).
    if (!GetCommState(handle_.get(), &dcb)) {
      close();
      return ECR_ERR_OPEN;
    }
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    // Virtual COM ports of registers ignore the line settings; a port that refuses them is
    // still used.
    SetCommState(handle_.get(), &dcb);
    PurgeComm(handle_.get(), PURGE_RXCLEAR | PURGE_TXCLEAR);
    return ECR_OK;
  }

  bool isOpen() const override { return handle_.valid(); }

  int write(const std::string& bytes, SteadyClock::time_point deadline) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (!isOpen()) return ECR_ERR_LINK;
      COMMTIMEOUTS t{};
      t.WriteTotalTimeoutConstant = static_cast<DWORD>(msUntil(deadline, 1));
      SetCommTimeouts(handle_.get(), &t);
      DWORD wrote = 0;
      if (!WriteFile(handle_.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                     &wrote, nullptr)) {
        return ECR_ERR_LINK;
      }
      if (wrote == 0) return ECR_ERR_TIMEOUT;
      done += wrote;
    }
    return ECR_OK;
  }

  int read(std::string& out, SteadyClock::time_point deadline) override {
    if (!isOpen()) return ECR_ERR_LINK;
    // Returns as soon as a byte is there, or empty when the time is up.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = static_cast<DWORD>(msUntil(deadline, 1));
    if (!SetCommTimeouts(handle_.get(), &t)) return ECR_ERR_LINK;
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(handle_.get(), buf, sizeof buf, &got, nullptr)) return ECR_ERR_LINK;
    out.append(buf, got);
    return ECR_OK;
  }

  void close() override { handle_.reset(); }

  std::string describe() const override { return name_; }

 private:
  std::string name_;
  UniqueFileHandle handle_;
};

}  // namespace

std::unique_ptr<Transport> makeSerialTransport(const std::string& name) {
  return std::make_unique<SerialTransport>(name);
}

}  // namespace dravok::pcposokc
