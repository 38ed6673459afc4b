// Serial ports of a POSIX system, for the native build: "\\.\NAME" opens /dev/NAME (or NAME
// itself when it is an absolute path), and the serial map is the system's tty devices.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "agent/serial/serial_ports.h"
#include "common/system/posix_handles.h"

namespace dravok::serial {

namespace {

constexpr std::uint32_t kFileNotFound = 2, kInvalidParameter = 87, kGenFailure = 31;
constexpr std::uint32_t kOutxCtsFlow = 0x0004, kOutX = 0x0100;  // bits of the DCB's Flags

Error errnoError(int err) {
  std::uint32_t code = kGenFailure;
  if (err == EACCES || err == EBUSY) code = kErrorAccessDenied;
  if (err == ENOENT || err == ENXIO || err == ENODEV) code = kFileNotFound;
  if (err == EINVAL) code = kInvalidParameter;
  return Error{std::strerror(err), code};
}

struct Speed {
  std::uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{110, B110},     {300, B300},       {600, B600},
                             {1200, B1200},   {2400, B2400},     {4800, B4800},
                             {9600, B9600},   {19200, B19200},   {38400, B38400},
                             {57600, B57600}, {115200, B115200}, {230400, B230400}};

class PosixSerialPorts final : public SerialPorts {
 public:
  Result<SerialHandle> open(const std::string& path) override {
    std::string device = path;
    if (device.rfind("\\\\.\\", 0) == 0) device.erase(0, 4);
    if (device.empty() || device.find('\0') != std::string::npos) {
      return errnoError(ENOENT);
    }
    if (device.front() != '/') device = "/dev/" + device;
    // Without blocking, so that a write can keep to its time-outs.
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return errnoError(errno);
    // Exclusive like a Windows port opened with share mode 0.
    if (!isatty(fd.get()) || ioctl(fd.get(), TIOCEXCL) != 0) return errnoError(errno);
    std::lock_guard lock(mutex_);
    timeouts_[fd.get()] = CommTimeouts{};
    return static_cast<SerialHandle>(fd.release());
  }

  Status getState(SerialHandle h, Dcb& state) override {
    termios t{};
    if (tcgetattr(fd(h), &t) != 0) return errnoError(errno);
    const speed_t speed = cfgetispeed(&t);
    state.BaudRate = 0;
    for (const Speed& s : kSpeeds) {
      if (s.code == speed) state.BaudRate = s.baud;
    }
    switch (t.c_cflag & CSIZE) {
      case CS5:
        state.ByteSize = 5;
        break;
      case CS6:
        state.ByteSize = 6;
        break;
      case CS7:
        state.ByteSize = 7;
        break;
      default:
        state.ByteSize = 8;
    }
    state.Parity = !(t.c_cflag & PARENB) ? 0 : (t.c_cflag & PARODD) ? 1 : 2;
    state.StopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    return {};
  }

  Status setState(SerialHandle h, const Dcb& state) override {
    termios t{};
    if (tcgetattr(fd(h), &t) != 0) return errnoError(errno);
    cfmakeraw(&t);
    const Speed* speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                      [&](const Speed& s) { return s.baud == state.BaudRate; });
    if (speed == std::end(kSpeeds)) return errnoError(EINVAL);
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (state.ByteSize) {
      case 5:
        t.c_cflag |= CS5;
        break;
      case 6:
        t.c_cflag |= CS6;
        break;
      case 7:
        t.c_cflag |= CS7;
        break;
      case 8:
        t.c_cflag |= CS8;
        break;
      default:
        return errnoError(EINVAL);
    }
    if (state.Parity == 1) t.c_cflag |= PARENB | PARODD;
    if (state.Parity == 2) t.c_cflag |= PARENB;
    if (state.StopBits == 2) t.c_cflag |= CSTOPB;
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // The output flow control of the DCB: fOutX obeys the device's XOFF, fOutxCtsFlow its CTS.
    // A POSIX line has no DSR flow control: fOutxDsrFlow is not followed here.
    if (state.Flags & kOutX) t.c_iflag |= IXON;
    if (state.Flags & kOutxCtsFlow) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd(h), TCSANOW, &t) != 0) return errnoError(errno);
    // DTR and RTS raised while the port is open; a pseudo-terminal has no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd(h), TIOCMBIS, &lines);
    return {};
  }

  void setTimeouts(SerialHandle h, const CommTimeouts& timeouts) override {
    std::lock_guard lock(mutex_);
    timeouts_[fd(h)] = timeouts;
  }

  void purge(SerialHandle h, std::uint32_t flags) override {
    const bool tx = flags & 0x0004, rx = flags & 0x0008;
    if (tx || rx) (void)tcflush(fd(h), tx && rx ? TCIOFLUSH : tx ? TCOFLUSH : TCIFLUSH);
  }

  // The Windows timeout rules: the whole read ends after the total time, and once a byte has
  // come, when the interval passes without another.
  Result<std::size_t> read(SerialHandle h, char* buffer, std::size_t size) override {
    CommTimeouts t;
    {
      std::lock_guard lock(mutex_);
      t = timeouts_[fd(h)];
    }
    using clock = std::chrono::steady_clock;
    const auto total =
        std::chrono::milliseconds(t.ReadTotalTimeoutConstant + t.ReadTotalTimeoutMultiplier * size);
    const auto deadline = clock::now() + total;
    std::size_t got = 0;
    while (got < size) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
      if (got > 0 && t.ReadIntervalTimeout > 0) {
        wait = std::min(wait, std::chrono::milliseconds(t.ReadIntervalTimeout));
      }
      if (wait.count() <= 0) break;
      pollfd p{fd(h), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(wait.count()));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return errnoError(errno);
      }
      if (ready == 0) break;
      const ssize_t n = ::read(fd(h), buffer + got, size - got);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return errnoError(errno);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  // The Windows write time-out: the whole write ends after the constant plus the multiplier
  // for each byte, with what went out by then; without either it waits for all of it.
  Result<std::size_t> write(SerialHandle h, std::string_view data) override {
    CommTimeouts t;
    {
      std::lock_guard lock(mutex_);
      t = timeouts_[fd(h)];
    }
    using clock = std::chrono::steady_clock;
    const bool bounded = t.WriteTotalTimeoutConstant != 0 || t.WriteTotalTimeoutMultiplier != 0;
    const auto deadline =
        clock::now() +
        std::chrono::milliseconds(t.WriteTotalTimeoutConstant +
                                  std::uint64_t{t.WriteTotalTimeoutMultiplier} * data.size());
    std::size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::write(fd(h), data.data() + sent, data.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return errnoError(errno);
      int wait = -1;
      if (bounded) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) break;
        wait = static_cast<int>(std::min<long long>(left, 60'000));
      }
      pollfd p{fd(h), POLLOUT, 0};
      if (poll(&p, 1, wait) < 0 && errno != EINTR) return errnoError(errno);
    }
    return sent;
  }

  void close(SerialHandle h) override {
    {
      std::lock_guard lock(mutex_);
      timeouts_.erase(fd(h));
    }
    ::close(fd(h));
  }

  std::optional<RegistryKey> openSerialMap() override {
    const UniqueDirectory dir(opendir("/dev"));
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
        if (name.starts_with(prefix) && name.size() > std::strlen(prefix)) {
          names.emplace_back(name);
        }
      }
    }
    std::lock_guard lock(mutex_);
    const RegistryKey key = ++lastKey_;
    listings_[key] = std::move(names);
    return key;
  }

  long enumValue(RegistryKey key, std::uint32_t index, std::u16string& name,
                 SerialMapData& data) override {
    constexpr long kNoMoreItems = 259;
    std::lock_guard lock(mutex_);
    const auto& names = listings_[key];
    if (index >= names.size()) return kNoMoreItems;
    const std::string& tty = names[index];
    const std::string device = "/dev/" + tty;
    name.assign(device.begin(), device.end());
    data.fill(u'\0');
    std::copy_n(tty.begin(), std::min(tty.size(), data.size() - 1), data.begin());
    return 0;
  }

  void closeKey(RegistryKey key) override {
    std::lock_guard lock(mutex_);
    listings_.erase(key);
  }

 private:
  static int fd(SerialHandle h) { return static_cast<int>(h); }

  std::mutex mutex_;
  std::map<int, CommTimeouts> timeouts_;
  std::map<RegistryKey, std::vector<std::string>> listings_;
  RegistryKey lastKey_ = 0;
};

}  // namespace

SerialPorts& systemSerialPorts() {
  static PosixSerialPorts ports;
  return ports;
}

}  // namespace dravok::serial
