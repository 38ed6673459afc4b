#pragma once
// The system's serial-port and serial-map calls behind one interface, so the logic above them
// (the settings written, the read loop, the listing and its order) runs against a recording fake.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::serial {

// The Windows DCB record with the system's layout, so the Windows calls can take it as it is.
struct Dcb {
  std::uint32_t DCBlength = 28;
  std::uint32_t BaudRate = 0;
  std::uint32_t Flags = 0;
  std::uint16_t wReserved = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 0;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
  std::uint8_t XonChar = 0;
  std::uint8_t XoffChar = 0;
  std::uint8_t ErrorChar = 0;
  std::uint8_t EofChar = 0;
  std::uint8_t EvtChar = 0;
  std::uint16_t wReserved1 = 0;
};
static_assert(sizeof(Dcb) == 28);

// The Windows COMMTIMEOUTS record, in milliseconds.
struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;

  friend bool operator==(const CommTimeouts&, const CommTimeouts&) = default;
};

using SerialHandle = std::intptr_t;
using RegistryKey = std::intptr_t;

inline constexpr std::uint32_t kErrorAccessDenied = 5;  // the port is held by another program

// Registry values carry the port name in a data buffer of this many UTF-16 units.
inline constexpr std::size_t kSerialMapDataUnits = 128;
using SerialMapData = std::array<char16_t, kSerialMapDataUnits>;

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;

  // Opens a device path such as "\\.\COM3" exclusively for synchronous reads and writes. The
  // error carries the system's error code.
  virtual Result<SerialHandle> open(const std::string& path) = 0;
  virtual Status getState(SerialHandle h, Dcb& state) = 0;
  virtual Status setState(SerialHandle h, const Dcb& state) = 0;
  // Both report nothing: a port keeps working with whatever it had.
  virtual void setTimeouts(SerialHandle h, const CommTimeouts& timeouts) = 0;
  virtual void purge(SerialHandle h, std::uint32_t flags) = 0;
  // One read of at most `size` bytes under the port's timeouts: the count read.
  virtual Result<std::size_t> read(SerialHandle h, char* buffer, std::size_t size) = 0;
  // One write of the bytes under the port's write time-outs: how many went out, fewer than all
  // when the time-out passed first (flow control holding the line, say).
  virtual Result<std::size_t> write(SerialHandle h, std::string_view data) = 0;
  virtual void close(SerialHandle h) = 0;

  // HKLM\HARDWARE\DEVICEMAP\SERIALCOMM opened for reading; nothing when it cannot be.
  virtual std::optional<RegistryKey> openSerialMap() = 0;
  // The value at `index` into fresh buffers: status 0 with its name and raw data, or the
  // system's status (the end of the values, or a value too large for the buffers).
  virtual long enumValue(RegistryKey key, std::uint32_t index, std::u16string& name,
                         SerialMapData& data) = 0;
  virtual void closeKey(RegistryKey key) = 0;
};

// This platform's implementation; one for the whole process.
SerialPorts& systemSerialPorts();

}  // namespace dravok::serial
