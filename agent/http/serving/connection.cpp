/*
 * Hands accepted sockets to the connection templates, keeps the list of those still open and
 * builds the plain error answers. A connection calls enter() when it begins, and the registration
 * it gets back calls forget() when it ends. One mutex guards the list and the closing flag, since
 * connections and the caller of closeAll() may run on different threads.
 */
#include "agent/http/serving/connection.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <vector>

#include "agent/http/serving/connection_impl.h"
#include "common/text/ascii.h"

namespace dravok::http::serving {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace detail {

std::string plainError(const char* status) {
  return std::string("HTTP/1.1 ") + status +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n" + status;
}

// Beast keeps the length of a header's name and of its value, each with two bytes of
// punctuation, in 16 bits.
constexpr std::size_t kLongestHeaderPart = 65533;

const char* unsendableHeader(const Reply& reply) {
  for (const auto& [name, value] : reply.headers) {
    // 65533 and the two bytes make 65535, the most that 16 bits hold; a part of 65534 is already
    // refused.
    if (name.size() > kLongestHeaderPart || value.size() > kLongestHeaderPart) {
      return equalsIgnoreAsciiCase(name, "Location") ? kUriTooLong : kHeaderTooLarge;
    }
  }
  return nullptr;
}

Reply runHandler(const Handler& handler, Request& request) {
  Reply reply;
  try {
    handler(request, reply);
  } catch (...) {
    // The handler may have set headers or a body before it threw; a fresh Reply keeps them out of
    // the 500.
    reply = Reply{};
    reply.status = 500;
    reply.setHeader("Content-Type", "text/plain; charset=utf-8");
    reply.body = "500 Internal Server Error\n";
  }
  return reply;
}

}  // namespace detail

// A connection over a socket of the listener.
template <>
struct StreamOps<beast::tcp_stream> {
  static std::string remoteAddress(beast::tcp_stream& stream) {
    beast::error_code ec;
    const auto remote = stream.socket().remote_endpoint(ec);
    return ec ? std::string() : remote.address().to_string() + ":" + std::to_string(remote.port());
  }
  static void shutdownSend(beast::tcp_stream& stream) {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  }
  static void close(beast::tcp_stream& stream) {
    beast::error_code ec;
    stream.socket().close(ec);
  }
};

// These must follow the StreamOps specialization, which the instantiated members use.
template class detail::BasicConnection<beast::tcp_stream>;
template class detail::RefusedConnection<beast::tcp_stream>;

ConnectionHub::ConnectionHub(HeadPhase phase, ServeOptions options, std::size_t workers)
    : phase_(std::move(phase)),
      options_(std::move(options)),
      workers_(workers, kKeptWorkers, kWorkerIdleEnd),
      served_(options_.maxConnections),
      largeBodies_(options_.maxLargeBodies),
      streams_(options_.maxStreams) {}

// Jobs still running hold connections whose registrations need the mutex and the list, so they are
// joined before any member goes.
ConnectionHub::~ConnectionHub() {
  joinWorkers();
}

void ConnectionHub::start(tcp::socket socket) {
  (void)start(beast::tcp_stream(std::move(socket)));
}

std::optional<ConnectionHub::Registration> ConnectionHub::enter(ConnectionBase* connection) {
  std::lock_guard lock(mutex_);
  // Check and insertion share one lock, so a connection is either listed for closeAll() to abort
  // or turned away here.
  if (closing_) return std::nullopt;
  open_.insert(connection);
  return Registration(this, connection);
}

// The registration is a member of its connection and ends before the base part does, so closeAll()
// can still use weak_from_this() on a listed pointer.
void ConnectionHub::forget(ConnectionBase* connection) {
  std::lock_guard lock(mutex_);
  open_.erase(connection);
}

void ConnectionHub::closeAll() {
  std::vector<std::shared_ptr<ConnectionBase>> alive;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    for (ConnectionBase* c : open_) {
      // A connection whose last owner is letting go is closing by itself.
      if (auto owner = c->weak_from_this().lock()) alive.push_back(std::move(owner));
    }
  }
  // Outside the lock: dropping the last owner ends its registration, which takes the lock.
  for (const auto& c : alive) c->abort();
}

void ConnectionHub::joinWorkers() {
  workers_.join();
}

}  // namespace dravok::http::serving
