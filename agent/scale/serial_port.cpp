#include "agent/scale/serial_port.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/utf.h"
#include "common/win_error.h"

namespace dravok {

namespace {

// fBinary, fDtrControl = DTR_CONTROL_ENABLE, fRtsControl = RTS_CONTROL_ENABLE, and fParity when
// the line has parity: no flow control of either kind and no error character replacement.
constexpr std::uint32_t kFlagsNoParity = 0x1011;
constexpr std::uint32_t kFlagsParity = 0x1013;
constexpr std::uint8_t kNoParity = 0, kOddParity = 1, kEvenParity = 2;
constexpr std::uint8_t kOneStopBit = 0, kTwoStopBits = 2;
constexpr std::uint32_t kPurgeTxRxClear = 0x000C;
constexpr std::uint32_t kErrorInvalidName = 123;

// A read returns when its buffer is full, 60 ms pass between two bytes, or 120 ms in all; a
// write gives up after 500 ms.
constexpr commTimeouts kTimeouts{60, 0, 120, 0, 500};

}  // namespace

serialPort::serialPort(serialPort&& other) noexcept
    : ports_(other.ports_), h(other.h), open_(std::exchange(other.open_, false)) {}

serialPort& serialPort::operator=(serialPort&& other) noexcept {
  if (this != &other) {
    Close();
    ports_ = other.ports_;
    h = other.h;
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

Status serialPort::Write(std::string_view data) {
  return ports_->write(h, data);
}

std::string serialPort::ReadFor(std::chrono::milliseconds span) {
  std::string collected;
  if (span <= std::chrono::milliseconds::zero()) return collected;
  const auto deadline = std::chrono::steady_clock::now() + span;
  std::array<char, kReadChunk> buffer;
  while (std::chrono::steady_clock::now() < deadline && collected.size() < kReadCap) {
    auto n = ports_->read(h, buffer.data(), buffer.size());
    if (!n) break;
    collected.append(buffer.data(), std::min(*n, buffer.size()));
  }
  return collected;
}

void serialPort::Close() {
  if (open_) {
    open_ = false;
    ports_->close(h);
  }
}

Result<serialPort> openSerial(SerialPorts& ports, const ScaleConfig& settings) {
  // The name comes with the request: a path separator would let it reach files, pipes and
  // devices beyond the port names under "\\.\".
  if (settings.Port.find_first_of("\\/") != std::string::npos) {
    return winError(kErrorInvalidName);
  }
  auto opened = ports.open("\\\\.\\" + settings.Port);
  if (!opened) {
    if (opened.error().code == kErrorAccessDenied) {
      return Error{"port başka bir program tarafından kullanılıyor", kErrorAccessDenied};
    }
    return opened.error();
  }
  serialPort port(ports, *opened);

  dcb state;
  state.DCBlength = sizeof(dcb);
  if (auto got = ports.getState(*opened, state); !got) {
    return Error{"port ayarı okunamadı (" + got.error().message + ")", got.error().code};
  }
  state.BaudRate = static_cast<std::uint32_t>(settings.Baud);
  state.ByteSize = static_cast<std::uint8_t>(settings.Bits);
  state.StopBits = settings.Stop == 2 ? kTwoStopBits : kOneStopBit;
  state.Parity = settings.Parity == "E"   ? kEvenParity
                 : settings.Parity == "O" ? kOddParity
                                          : kNoParity;
  state.Flags = state.Parity == kNoParity ? kFlagsNoParity : kFlagsParity;
  if (auto set = ports.setState(*opened, state); !set) {
    return Error{"port ayarlanamadı (" + set.error().message + ")", set.error().code};
  }
  ports.setTimeouts(*opened, kTimeouts);
  ports.purge(*opened, kPurgeTxRxClear);
  return port;
}

Result<std::vector<PortEntry>> listSerialPorts(SerialPorts& ports) {
  std::vector<PortEntry> list;
  const auto key = ports.openSerialMap();
  if (!key) return list;
  struct KeyCloser {
    SerialPorts& ports;
    RegistryKey key;
    ~KeyCloser() { ports.closeKey(key); }
  } closer{ports, *key};

  for (std::uint32_t index = 0; index < 256; ++index) {
    std::u16string device;
    SerialMapData data{};
    if (ports.enumValue(*key, index, device, data) != 0) break;
    const auto end = std::find(data.begin(), data.end(), u'\0');
    const std::u16string_view name(data.data(), static_cast<std::size_t>(end - data.begin()));
    list.push_back({{"name", utf::fromUtf16(name)}, {"device", utf::fromUtf16(device)}});
  }
  std::stable_sort(list.begin(), list.end(), [](const PortEntry& a, const PortEntry& b) {
    const std::string& x = a.at("name");
    const std::string& y = b.at("name");
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return list;
}

}  // namespace dravok
