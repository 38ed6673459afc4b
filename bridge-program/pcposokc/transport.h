#pragma once
// The byte link to the register: a TCP connection or a serial port.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace dravok::pcposokc {

using SteadyClock = std::chrono::steady_clock;

// The milliseconds left until the deadline, at least `floor` and at most a day. poll() takes 0
// as "do not wait", while a serial port's total time-out of 0 on Windows means "no time-out at
// all": the Windows serial transport asks for at least 1.
inline long long msUntil(SteadyClock::time_point deadline, long long floor = 0) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return std::clamp<long long>(left, floor, 24 * 3600 * 1000);
}

class Transport {
 public:
  virtual ~Transport() = default;
  // Opens (or opens again) the link; 0 or an ECR_ERRORS value.
  virtual int open(SteadyClock::time_point deadline) = 0;
  virtual bool isOpen() const = 0;
  // Writes every byte; 0 or an ECR_ERRORS value.
  virtual int write(const std::string& bytes, SteadyClock::time_point deadline) = 0;
  // Appends what arrives, waiting for at least one byte until the deadline. 0 with nothing
  // appended means the time is up; ECR_ERR_LINK means the other side closed the link.
  virtual int read(std::string& out, SteadyClock::time_point deadline) = 0;
  virtual void close() = 0;
  // For the library's log: "TCP 127.0.0.1:41200", "COM3".
  virtual std::string describe() const = 0;
};

// A port name such as COM3; open refuses any other name with ECR_ERR_PARAM, and a device that is
// no serial port with ECR_ERR_OPEN. Natively COMn is PCPOSOKC_DOSDEVICES/comn when that
// variable names a folder (as in a Wine prefix), else /dev/ttyS(n-1).
std::unique_ptr<Transport> makeSerialTransport(const std::string& name);

}  // namespace dravok::pcposokc
