#pragma once
// The connections of one running server: each served on the I/O threads, its handler run on
// the workers, and the list of open ones, so that stopping the server can close them all.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <mutex>
#include <unordered_set>

#include "agent/http/message.h"
#include "agent/http/server.h"

namespace dravok::http {

class Connection;

class ConnectionHub {
 public:
  ConnectionHub(Handler handler, ServeOptions options, std::size_t workers);
  ~ConnectionHub();
  ConnectionHub(const ConnectionHub&) = delete;
  ConnectionHub& operator=(const ConnectionHub&) = delete;

  // Serves a new connection, or answers 503 and closes it when the cap is reached.
  void start(boost::asio::ip::tcp::socket socket);
  // Closes every open connection; any started later is closed at once.
  void closeAll();
  // Waits for the handlers still running.
  void joinWorkers();

  const Handler& handler() const { return handler_; }
  const ServeOptions& options() const { return options_; }
  boost::asio::thread_pool& workers() { return workers_; }

  // A connection's own registration, from its start to its end. False when closing.
  bool enter(Connection* connection);
  void leave(Connection* connection, bool served);

 private:
  Handler handler_;
  ServeOptions options_;
  boost::asio::thread_pool workers_;
  std::mutex mutex_;
  std::unordered_set<Connection*> open_;
  std::size_t served_ = 0;  // open connections that are served, not refused
  bool closing_ = false;
};

}  // namespace dravok::http
