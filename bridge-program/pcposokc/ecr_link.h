#pragma once
// One EcrInterface object's state inside the library: the medium, the link to the register, the
// pairing and the message sequence.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge-program/pcposokc/library_log.h"
#include "bridge-program/pcposokc/transport.h"
#include "bridge-program/wire/frame.h"
#include "bridge-program/wire/tags.h"

namespace dravok::pcposokc {

class EcrLink {
 public:
  explicit EcrLink(int instance) : log_(instance) {}

  void setLog(bool on, const std::string& folder);
  void setDeviceInfo(const std::string& vendor, const std::string& model,
                     const std::string& version);
  // commType 1 = RS232, 2 = TCP/IP.
  int open(int commType, const std::string& serialPort, const std::string& serverAddr,
           int serverPort);
  // One request and its response. 0 when a response arrived, else an ECR_ERRORS value. The
  // response carries "ResponsedTag".
  int send(ecr::wire::Tags tag, const ecr::wire::RecordFields& request,
           ecr::wire::RecordFields& response);
  void close();

 private:
  int exchange(ecr::wire::Message& request, ecr::wire::Message& response,
               SteadyClock::time_point deadline);

  LibraryLog log_;
  std::unique_ptr<Transport> transport_;
  ecr::wire::FrameReader reader_;
  std::uint32_t seq_ = 0;
  bool paired_ = false;
  std::string session_;
  std::string vendor_, model_, version_;
};

// The time allowed for one exchange with this tag: PCPOSOKC_TIMEOUT_MS when set, else the
// library's own limit (wire::exchangeLimit).
std::chrono::milliseconds exchangeTimeout(ecr::wire::Tags tag);
std::chrono::milliseconds connectTimeout();

}  // namespace dravok::pcposokc
