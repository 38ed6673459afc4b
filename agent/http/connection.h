#pragma once
// The connections of one running server: each served on the I/O threads, its handler run on
// the workers, and the list of open ones, so that stopping the server can close them all.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "agent/http/message.h"
#include "agent/http/server.h"
#include "agent/http/slots.h"

namespace dravok::http {

// One open connection, as the hub sees it.
class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
 public:
  virtual ~ConnectionBase() = default;
  // Closes it at once, from its own strand.
  virtual void abort() = 0;
};

class ConnectionHub {
 public:
  ConnectionHub(Handler handler, ServeOptions options, std::size_t workers);
  ~ConnectionHub();
  ConnectionHub(const ConnectionHub&) = delete;
  ConnectionHub& operator=(const ConnectionHub&) = delete;

  // Serves a new connection, or answers 503 and closes it when the cap is reached.
  void start(boost::asio::ip::tcp::socket socket);
  // The same over any stream (connection_impl.h); the connection, or null when there was no
  // memory for it.
  template <class Stream>
  std::shared_ptr<ConnectionBase> start(Stream stream);
  // Closes every open connection; any started later is closed at once.
  void closeAll();
  // Waits for the handlers still running.
  void joinWorkers();

  const Handler& handler() const { return handler_; }
  const ServeOptions& options() const { return options_; }
  boost::asio::thread_pool& workers() { return workers_; }
  // One of the places of requests with a large body, or none while all are taken.
  std::optional<Slots::Token> takeLargeBody() { return largeBodies_.tryTake(); }

  // Counts a new connection as served; false beyond the cap (it is then refused).
  bool admit();
  // A connection's own registration, from its start to its end. False when closing.
  bool enter(ConnectionBase* connection);
  void leave(ConnectionBase* connection, bool served);

 private:
  Handler handler_;
  ServeOptions options_;
  boost::asio::thread_pool workers_;
  Slots largeBodies_;
  std::mutex mutex_;
  std::unordered_set<ConnectionBase*> open_;
  std::size_t served_ = 0;  // open connections that are served, not refused
  bool closing_ = false;
};

}  // namespace dravok::http
