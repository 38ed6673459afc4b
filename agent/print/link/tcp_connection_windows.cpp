/*
 * Does the same work as the POSIX build over Winsock, with select for the waiting. Winsock is
 * started before the first socket is made, and each connection attempt then runs on a non-blocking
 * socket until the shared deadline. Sending and receiving try the call first, wait only on
 * WSAEWOULDBLOCK, and try again with the time left. A timeout is an error while connecting, but 0
 * bytes or an empty string afterwards.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "agent/print/link/tcp_connection.h"
#include "common/system/win_error.h"

namespace dravok::print::link {

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = TcpConnection::SteadyClock;

// SocketTraits keeps the socket as a signed integer; its invalid value -1 has the same bits as
// INVALID_SOCKET, so a failed WSASocketW result tests as empty.
SOCKET socketOf(std::intptr_t h) {
  return static_cast<SOCKET>(h);
}

Error lastError() {
  return winError(static_cast<std::uint32_t>(WSAGetLastError()));
}

// Rounded up, so that part of a millisecond still counts as time left and 0 means the deadline has
// passed.
Ms leftUntil(SteadyClock::time_point deadline) {
  const auto now = SteadyClock::now();
  return now >= deadline ? Ms(0) : std::chrono::ceil<Ms>(deadline - now);
}

// Chooses the sets given to select: read watches for data, write for room, and connect for room or
// failure.
enum class Wait { read, write, connect };

// Whether the socket became ready for the step within `limit`. A connection that failed is
// told by select's exception set: WSAPoll does not tell it on Windows before 10 (2004).
Result<bool> ready(SOCKET s, Wait step, Ms limit) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval within{};
  // Split into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
  within.tv_sec = static_cast<long>(limit.count() / 1000);
  within.tv_usec = static_cast<long>(limit.count() % 1000 * 1000);
  // Winsock ignores the first argument. A null set is not watched, so a failure wakes only the
  // connect step here; the other steps learn of one from their next send or recv.
  const int n = select(/*nfds=*/0, step == Wait::read ? &ready : nullptr,
                       step == Wait::read ? nullptr : &ready,
                       step == Wait::connect ? &failed : nullptr, &within);
  if (n == SOCKET_ERROR) return lastError();
  // Tested before n, because select counts a socket in the failed set too and n > 0 alone would
  // pass for a connection.
  if (step == Wait::connect && FD_ISSET(s, &failed)) {
    int code = 0;
    int size = sizeof code;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size);
    // The fallback keeps the error from carrying code 0, which would read as success.
    return winError(static_cast<std::uint32_t>(code != 0 ? code : WSAECONNREFUSED));
  }
  return n > 0;
}

// Winsock is started once for the process and left to its end.
bool winsockStarted() {
  // A local static is initialised once even when threads race for it, and the result is kept: a
  // failed start is not repeated.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

Result<UniqueSocket> connectTo(const Ipv4Endpoint& endpoint, SteadyClock::time_point deadline) {
  // Not inherited: a bridge started meanwhile must not hold the printer's connection open.
  UniqueSocket socket(static_cast<std::intptr_t>(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP,
                                                            /*lpProtocolInfo=*/nullptr, /*g=*/0,
                                                            WSA_FLAG_NO_HANDLE_INHERIT)));
  if (!socket) return lastError();
  const SOCKET s = socketOf(socket.get());
  u_long nonBlocking = 1;
  const BOOL noDelay = TRUE;
  // The socket must stop blocking before connect is called; otherwise connect could hold the
  // thread past the deadline.
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay) != 0) {
    return lastError();
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(endpoint.port);
  std::memcpy(&to.sin_addr, endpoint.address.data(), endpoint.address.size());
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return socket;
  // Winsock reports a connection under way as WSAEWOULDBLOCK, where POSIX says EINPROGRESS.
  if (WSAGetLastError() != WSAEWOULDBLOCK) return lastError();
  for (;;) {
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return timedOut();
    auto connected = ready(s, Wait::connect, left);
    if (!connected) return connected.error();
    // A failed attempt has already come back as an error, so true means connected; false goes
    // round to check the deadline.
    if (*connected) return socket;
  }
}

}  // namespace

void SocketTraits::close(Handle h) noexcept {
  closesocket(socketOf(h));
}

Error timedOut() {
  return winError(WSAETIMEDOUT);
}

// One deadline covers all endpoints, so a slow address leaves less time for the next. The first
// success ends the search; otherwise the last error is returned.
Result<TcpConnection> TcpConnection::open(const std::vector<Ipv4Endpoint>& endpoints,
                                          SteadyClock::time_point deadline) {
  if (!winsockStarted()) return lastError();
  Error last{"adres bulunamadı"};
  for (const Ipv4Endpoint& endpoint : endpoints) {
    auto socket = connectTo(endpoint, deadline);
    if (socket) return TcpConnection(std::move(*socket));
    last = socket.error();
  }
  return last;
}

Result<std::size_t> TcpConnection::sendSome(std::string_view bytes, Ms limit) {
  const SOCKET s = socketOf(socket_.get());
  const auto deadline = SteadyClock::now() + limit;
  // send takes an int length, so a larger buffer is cut to INT_MAX and the caller sends the rest
  // by calling again.
  const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  for (;;) {
    const int n = send(s, bytes.data(), size, /*flags=*/0);
    if (n != SOCKET_ERROR) return static_cast<std::size_t>(n);
    if (WSAGetLastError() != WSAEWOULDBLOCK) return lastError();
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return std::size_t{0};
    if (auto room = ready(s, Wait::write, left); !room) return room.error();
  }
}

Result<std::string> TcpConnection::receiveSome(std::size_t most, Ms limit) {
  const SOCKET s = socketOf(socket_.get());
  if (most == 0) return std::string();
  const auto deadline = SteadyClock::now() + limit;
  // The buffer is cut to what recv's int length can express, then shrunk to the bytes that came.
  std::string out(std::min<std::size_t>(most, INT_MAX), '\0');
  for (;;) {
    const int n = recv(s, out.data(), static_cast<int>(out.size()), /*flags=*/0);
    if (n > 0) {
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    // recv gives 0 when the other side has closed and everything sent before has been read; a
    // zero-length request was answered above.
    if (n == 0) return Error{"yazıcı bağlantıyı kapattı"};
    if (WSAGetLastError() != WSAEWOULDBLOCK) return lastError();
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return std::string();
    if (auto came = ready(s, Wait::read, left); !came) return came.error();
  }
}

}  // namespace dravok::print::link
