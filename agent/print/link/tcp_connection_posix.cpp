/*
 * Connects, sends and receives on a non-blocking socket, using poll to wait. Each operation turns
 * its limit into a deadline, tries the system call first and waits only when the call would block,
 * then tries again with the time that is left. Interrupted calls and early wakeups therefore do
 * not extend the limit. Running out of time is an error while connecting, but 0 bytes or an empty
 * string when sending or receiving.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "agent/print/link/tcp_connection.h"

namespace dravok::print::link {

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = TcpConnection::SteadyClock;

// The default argument is evaluated at each call, so errno has to be read before anything else can
// change it.
Error lastError(int code = errno) {
  return Error{std::strerror(code)};
}

// Rounded up so that 0 means only that the deadline has passed: 0.3 ms left gives 1 ms, where
// rounding down would end the wait early.
Ms leftUntil(SteadyClock::time_point deadline) {
  const auto now = SteadyClock::now();
  return now >= deadline ? Ms(0) : std::chrono::ceil<Ms>(deadline - now);
}

// Whether the socket became ready for `events` within `limit`.
Result<bool> ready(int fd, short events, Ms limit) {
  pollfd entry{fd, events, 0};
  // poll takes an int, so longer limits are cut to 1 << 30 ms, about 12 days; the callers loop on
  // their own deadline anyway.
  const int n = ::poll(&entry, 1, static_cast<int>(std::min<Ms::rep>(limit.count(), 1 << 30)));
  // A signal is no failure: it counts as not ready yet, and the caller works out the remaining
  // time again.
  if (n < 0) return errno == EINTR ? Result<bool>(false) : Result<bool>(lastError());
  return n > 0;
}

Result<UniqueSocket> connectTo(const Ipv4Endpoint& endpoint, SteadyClock::time_point deadline) {
  UniqueSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return lastError();
  const int fd = static_cast<int>(socket.get());
  const int noDelay = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) return lastError();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(endpoint.port);
  std::memcpy(&to.sin_addr, endpoint.address.data(), endpoint.address.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    return socket;
  }
  // After EINTR the connection attempt goes on in the background, so it is waited for just like
  // EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) return lastError();
  for (;;) {
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return timedOut();
    auto connected = ready(fd, POLLOUT, left);
    if (!connected) return connected.error();
    if (!*connected) continue;
    // A failed attempt also makes the socket ready, so only SO_ERROR tells whether the connection
    // stands.
    int code = 0;
    socklen_t size = sizeof code;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) return lastError();
    if (code != 0) return lastError(code);
    return socket;
  }
}

}  // namespace

void SocketTraits::close(Handle h) noexcept {
  ::close(static_cast<int>(h));
}

Error timedOut() {
  return lastError(ETIMEDOUT);
}

// All endpoints share one deadline: a silent first address can use up the time of those after it.
// An empty list returns the initial error.
Result<TcpConnection> TcpConnection::open(const std::vector<Ipv4Endpoint>& endpoints,
                                          SteadyClock::time_point deadline) {
  Error last{"adres bulunamadı"};
  for (const Ipv4Endpoint& endpoint : endpoints) {
    auto socket = connectTo(endpoint, deadline);
    if (socket) return TcpConnection(std::move(*socket));
    last = socket.error();
  }
  return last;
}

Result<std::size_t> TcpConnection::sendSome(std::string_view bytes, Ms limit) {
  const int fd = static_cast<int>(socket_.get());
  const auto deadline = SteadyClock::now() + limit;
  // The send comes before the time check, so even a limit of 0 makes one attempt.
  for (;;) {
    // A printer gone away is an error here, not a SIGPIPE that ends the agent.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return lastError();
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return std::size_t{0};
    if (auto room = ready(fd, POLLOUT, left); !room) return room.error();
  }
}

Result<std::string> TcpConnection::receiveSome(std::size_t most, Ms limit) {
  // Answered before recv, where asking for no bytes would return 0 and look like a closed
  // connection.
  if (most == 0) return std::string();
  const int fd = static_cast<int>(socket_.get());
  const auto deadline = SteadyClock::now() + limit;
  std::string out(most, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd, out.data(), out.size(), 0);
    if (n > 0) {
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    if (n == 0) return Error{"yazıcı bağlantıyı kapattı"};
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return lastError();
    const Ms left = leftUntil(deadline);
    if (left.count() == 0) return std::string();
    if (auto came = ready(fd, POLLIN, left); !came) return came.error();
  }
}

}  // namespace dravok::print::link
