// Serial link on a tty (natively; the tests use a pseudo-terminal).

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/transport.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/system/posix_handles.h"
#include "common/text/ascii.h"
#include "common/text/serial_port_name.h"

namespace dravok::pcposokc {
namespace {

// COMn is PCPOSOKC_DOSDEVICES/comn when that names a folder (as in a Wine prefix), else
// /dev/ttyS(n-1); "" (which opens nothing) for COM0 and numbers out of range.
std::string devicePath(const std::string& name) {
  const std::string lower = toAsciiLower(name);
  const std::string dosdevices = getEnv("PCPOSOKC_DOSDEVICES");
  if (!dosdevices.empty()) return joinPath(dosdevices, lower);
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(lower.data() + 3, lower.data() + lower.size(), number);
  if (ec != std::errc() || number == 0) return {};
  return "/dev/ttyS" + std::to_string(number - 1);
}

class SerialTransport : public Transport {
 public:
  explicit SerialTransport(std::string name) : name_(std::move(name)) {}

  int open(SteadyClock::time_point) override {
    close();
    // Only a port name is opened: a path would open (and the echo overwrite) a file.
    if (!isSerialPortName(name_)) return ECR_ERR_PARAM;
    fd_.reset(::open(devicePath(name_).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_) return ECR_ERR_OPEN;
    termios tio{};
    // Without a line state it is no terminal (a file or a pipe behind the name).
    if (tcgetattr(fd_.get(), &tio) != 0) {
      close();
      return ECR_ERR_OPEN;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd_.get(), TCSANOW, &tio);
    tcflush(fd_.get(), TCIOFLUSH);
    return ECR_OK;
  }

  bool isOpen() const override { return fd_.valid(); }

  int write(const std::string& bytes, SteadyClock::time_point deadline) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (!fd_) return ECR_ERR_LINK;
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return ECR_ERR_LINK;
      pollfd p{fd_.get(), POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(msUntil(deadline))) == 0) return ECR_ERR_TIMEOUT;
    }
    return ECR_OK;
  }

  int read(std::string& out, SteadyClock::time_point deadline) override {
    for (;;) {
      if (!fd_) return ECR_ERR_LINK;
      pollfd p{fd_.get(), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(msUntil(deadline)));
      if (ready == 0) return ECR_OK;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return ECR_ERR_LINK;
      }
      char buf[4096];
      const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        return ECR_OK;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return ECR_ERR_LINK;
    }
  }

  void close() override { fd_.reset(); }

  std::string describe() const override {
    return isSerialPortName(name_) ? name_ + " (" + devicePath(name_) + ")" : name_;
  }

 private:
  std::string name_;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<Transport> makeSerialTransport(const std::string& name) {
  return std::make_unique<SerialTransport>(name);
}

}  // namespace dravok::pcposokc
