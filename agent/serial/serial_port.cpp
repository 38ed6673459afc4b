#include "agent/serial/serial_port.h"

#include <algorithm>
#include <array>

#include "common/scope_exit.h"
#include "common/system/win_error.h"
#include "common/text/serial_port_name.h"
#include "common/text/utf.h"

namespace dravok::serial {

namespace {

// fBinary, fDtrControl = DTR_CONTROL_ENABLE, fRtsControl = RTS_CONTROL_ENABLE, and fParity when
// the line has parity: no flow control of either kind and no error character replacement.
constexpr std::uint32_t kFlagsNoParity = 0x1011;
constexpr std::uint32_t kFlagsParity = 0x1013;
// The output flow control a line may add: what goes out waits while the device lowers its
// DTR (our DSR) or its RTS (our CTS), or from its XOFF to its XON. Our own DTR and RTS stay
// raised, and nothing holds what the device sends us.
constexpr std::uint32_t kOutxCtsFlow = 0x0004, kOutxDsrFlow = 0x0008, kOutX = 0x0100;
constexpr std::uint8_t kXon = 0x11, kXoff = 0x13;
constexpr std::uint8_t kNoParity = 0, kOddParity = 1, kEvenParity = 2;
constexpr std::uint8_t kOneStopBit = 0, kTwoStopBits = 2;
constexpr std::uint32_t kPurgeTxRxClear = 0x000C;
constexpr std::uint32_t kErrorInvalidName = 123;

// A read returns when its buffer is full, 60 ms pass between two bytes, or 120 ms in all; a
// write gives up after 500 ms.
constexpr CommTimeouts kTimeouts{60, 0, 120, 0, 500};
// While a read watches for its end: a read returns 1 ms after the last byte, or after 2 ms, so
// that a quiet gap of a few character times is seen as it ends.
constexpr CommTimeouts kWatchTimeouts{1, 0, 2, 0, 500};
constexpr std::uint32_t kPurgeRxClear = 0x0008;
// A printer's reads: each returns 1 ms after the last byte, or after 2 ms, with what has come.
constexpr std::uint32_t kSomeInterval = 1, kSomeTotal = 2;

// One character's time on the line, whole milliseconds rounded up.
std::uint32_t byteTime(const LineSettings& settings) {
  const std::int64_t bits = 1 + settings.bits +
                            (settings.parity == "E" || settings.parity == "O" ? 1 : 0) +
                            settings.stop;
  const std::int64_t baud = std::max<std::int64_t>(settings.baud, 1);
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>((bits * 1000 + baud - 1) / baud, 1, 1000));
}

std::uint32_t milliseconds(std::chrono::milliseconds span) {
  // MAXDWORD means "no time-out" to some of the fields: the longest limit stops short of it.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(span.count(), 0, 0xFFFFFFFE));
}

}  // namespace

Status SerialPort::write(std::string_view data) {
  auto written = ports_->write(handle_.get(), data);
  if (written) return {};
  // A pulled USB adapter leaves its handle refusing every write, even once it is back: only a
  // fresh open reaches the device, as after a failed read.
  failed_ = true;
  return written.error();
}

void SerialPort::use(const CommTimeouts& timeouts) {
  if (current_ && timeouts == *current_) return;
  ports_->setTimeouts(handle_.get(), timeouts);
  current_ = timeouts;
}

Status SerialPort::writeAll(std::string_view data, std::chrono::milliseconds stall) {
  CommTimeouts timeouts = current_.value_or(kTimeouts);
  timeouts.WriteTotalTimeoutMultiplier = byteTime_;
  timeouts.WriteTotalTimeoutConstant = milliseconds(stall);
  use(timeouts);
  while (!data.empty()) {
    const std::string_view piece = data.substr(0, kWritePiece);
    auto written = ports_->write(handle_.get(), piece);
    if (!written) {
      failed_ = true;
      return written.error();
    }
    if (*written == 0) return Error{"port veriyi zamanında göndermedi"};
    data.remove_prefix(std::min(*written, piece.size()));
  }
  return {};
}

Result<std::string> SerialPort::readSome(std::size_t most, std::chrono::milliseconds limit) {
  CommTimeouts timeouts = current_.value_or(kTimeouts);
  timeouts.ReadIntervalTimeout = kSomeInterval;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = kSomeTotal;
  use(timeouts);
  const std::size_t asked = std::min(most, kReadChunk);
  if (asked == 0) return std::string();
  const auto deadline = clock_->now() + limit;
  std::array<char, kReadChunk> buffer;
  do {
    auto n = ports_->read(handle_.get(), buffer.data(), asked);
    if (!n) {
      failed_ = true;
      return n.error();
    }
    if (*n > 0) return std::string(buffer.data(), std::min(*n, asked));
  } while (clock_->now() < deadline);
  return std::string();
}

std::string SerialPort::readFor(std::chrono::milliseconds span) {
  std::string collected;
  if (span <= std::chrono::milliseconds::zero()) return collected;
  const auto deadline = clock_->now() + span;
  std::array<char, kReadChunk> buffer;
  while (clock_->now() < deadline && collected.size() < kReadCap) {
    auto n = ports_->read(handle_.get(), buffer.data(), buffer.size());
    if (!n) {
      failed_ = true;
      break;
    }
    collected.append(buffer.data(), std::min(*n, buffer.size()));
  }
  return collected;
}

std::string SerialPort::readUntil(std::chrono::milliseconds span, std::chrono::milliseconds quiet,
                                  const std::function<bool(std::string_view)>& complete,
                                  const std::atomic<bool>* stop) {
  const bool ends = quiet.count() == 0;
  return readUntil(
      span, quiet,
      [&](std::string_view s) {
        if (!complete(s)) return Whole::no;
        return ends ? Whole::yes : Whole::unlessMore;
      },
      stop);
}

std::string SerialPort::readUntil(std::chrono::milliseconds span, std::chrono::milliseconds quiet,
                                  const std::function<Whole(std::string_view)>& judge,
                                  const std::atomic<bool>* stop) {
  std::string collected;
  if (span <= std::chrono::milliseconds::zero()) return collected;
  ports_->setTimeouts(handle_.get(), kWatchTimeouts);
  const ScopeExit restore([this] {
    ports_->setTimeouts(handle_.get(), kTimeouts);
    current_ = kTimeouts;
  });
  const auto deadline = clock_->now() + span;
  auto lastByte = clock_->now();
  Whole whole = Whole::no;
  std::array<char, kReadChunk> buffer;
  while (clock_->now() < deadline && collected.size() < kReadCap) {
    if (stop && stop->load()) break;
    auto n = ports_->read(handle_.get(), buffer.data(), buffer.size());
    if (!n) {
      failed_ = true;
      break;
    }
    const auto now = clock_->now();
    if (*n > 0) {
      collected.append(buffer.data(), std::min(*n, buffer.size()));
      lastByte = now;
      whole = judge(collected);
      if (whole == Whole::yes) break;
    } else if (whole == Whole::unlessMore && now - lastByte >= quiet) {
      break;
    }
  }
  return collected;
}

void SerialPort::discardInput() {
  ports_->purge(handle_.get(), kPurgeRxClear);
}

Result<SerialPort> openSerial(SerialPorts& ports, const LineSettings& settings, Clock& clock) {
  // The name comes with the request: anything but a COM port name could reach files, pipes and
  // other devices under "\\.\".
  if (!isSerialPortName(settings.port)) {
    return winError(kErrorInvalidName);
  }
  auto opened = ports.open("\\\\.\\" + settings.port);
  if (!opened) {
    if (opened.error().code == kErrorAccessDenied) {
      return Error{"port başka bir program tarafından kullanılıyor", kErrorAccessDenied};
    }
    return opened.error();
  }
  SerialPort port(ports, *opened, clock, byteTime(settings));

  Dcb state;
  state.DCBlength = sizeof(Dcb);
  if (auto got = ports.getState(*opened, state); !got) {
    return Error{"port ayarı okunamadı (" + got.error().message + ")", got.error().code};
  }
  state.BaudRate = static_cast<std::uint32_t>(settings.baud);
  state.ByteSize = static_cast<std::uint8_t>(settings.bits);
  state.StopBits = settings.stop == 2 ? kTwoStopBits : kOneStopBit;
  state.Parity = settings.parity == "E"   ? kEvenParity
                 : settings.parity == "O" ? kOddParity
                                          : kNoParity;
  state.Flags = state.Parity == kNoParity ? kFlagsNoParity : kFlagsParity;
  switch (settings.flow) {
    case Flow::none:
      break;
    case Flow::dtrDsr:
      state.Flags |= kOutxDsrFlow;
      break;
    case Flow::rtsCts:
      state.Flags |= kOutxCtsFlow;
      break;
    case Flow::xonXoff:
      state.Flags |= kOutX;
      state.XonChar = kXon;
      state.XoffChar = kXoff;
      break;
  }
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
  const ScopeExit closeMap([&] { ports.closeKey(*key); });

  for (std::uint32_t index = 0; index < 256; ++index) {
    std::u16string device;
    SerialMapData data{};
    if (ports.enumValue(*key, index, device, data) != 0) break;
    const auto end = std::find(data.begin(), data.end(), u'\0');
    const std::u16string_view name(data.data(), static_cast<std::size_t>(end - data.begin()));
    list.push_back({{"name", utf16ToUtf8(name)}, {"device", utf16ToUtf8(device)}});
  }
  std::stable_sort(list.begin(), list.end(), [](const PortEntry& a, const PortEntry& b) {
    const std::string& x = a.at("name");
    const std::string& y = b.at("name");
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return list;
}

}  // namespace dravok::serial
