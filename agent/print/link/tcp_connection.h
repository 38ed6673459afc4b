#pragma once
// A TCP connection over IPv4 to a printer, each step bounded by its own limit: a socket that
// never blocks, waited on with select (Winsock) or poll (POSIX). Under Wine a call on a socket
// costs one round trip to the wineserver, an I/O completion port's step several: a receipt's
// conversation took twice the plain client's time through Boost.Asio's.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/system/unique_handle.h"

namespace dravok::print::link {

struct Ipv4Endpoint {
  std::array<std::uint8_t, 4> address;  // in network order
  std::uint16_t port;
};

struct SocketTraits {
  using Handle = std::intptr_t;  // a SOCKET on Windows, a file descriptor elsewhere
  static Handle invalid() noexcept { return -1; }
  static void close(Handle h) noexcept;
};
using UniqueSocket = UniqueHandle<SocketTraits>;

class TcpConnection {
 public:
  using SteadyClock = std::chrono::steady_clock;

  // Connected to the first of the endpoints, tried in turn, that takes the connection before
  // the deadline; Nagle's algorithm off (a question goes at once). The error is the last
  // endpoint's, the system's own words.
  static Result<TcpConnection> open(const std::vector<Ipv4Endpoint>& endpoints,
                                    SteadyClock::time_point deadline);

  // Some of the bytes (at least one) handed to the system, waiting up to `limit` for room for
  // them; 0 when there was none in time.
  Result<std::size_t> sendSome(std::string_view bytes, std::chrono::milliseconds limit);

  // What has come, at most `most` bytes: at once when something is there, else what comes
  // within `limit` ("" when nothing does); an error once the connection has failed or the
  // printer has closed it and nothing is left to read.
  Result<std::string> receiveSome(std::size_t most, std::chrono::milliseconds limit);

 private:
  explicit TcpConnection(UniqueSocket socket) : socket_(std::move(socket)) {}

  UniqueSocket socket_;
};

// The system's words for a step whose time ran out (ETIMEDOUT, WSAETIMEDOUT).
Error timedOut();

}  // namespace dravok::print::link
