#pragma once
// The connections of one running server: each served on the I/O threads, its handler run on
// the workers, and the list of open ones, so that stopping the server can close them all.

#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "agent/http/message.h"
#include "agent/http/route.h"
#include "agent/http/serving/server.h"
#include "agent/http/serving/worker_pool.h"
#include "common/slots.h"

namespace dravok::http::serving {

// One open connection, as the hub sees it.
class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
 public:
  virtual ~ConnectionBase() = default;
  // Closes it at once, from its own strand.
  virtual void abort() = 0;
};

class ConnectionHub {
 public:
  ConnectionHub(HeadPhase phase, ServeOptions options, std::size_t workers);
  ~ConnectionHub();
  ConnectionHub(const ConnectionHub&) = delete;
  ConnectionHub& operator=(const ConnectionHub&) = delete;

  // Serves a new connection, or answers 503 and closes it when the cap is reached.
  void start(boost::asio::ip::tcp::socket socket);
  // The same over any stream (connection_impl.h); the connection, or null when there was no
  // memory for it.
  template <class Stream>
  std::shared_ptr<ConnectionBase> start(Stream stream);
  // A stream that is not served now: a 503 with this message, then it drains until the caller
  // has sent its request, so that closing does not reset the answer away (connection_impl.h).
  template <class Stream>
  std::shared_ptr<ConnectionBase> refuse(Stream stream, std::string_view message);
  // Closes every open connection; any started later is closed at once.
  void closeAll();
  // Waits for the handlers still running.
  void joinWorkers();

  const HeadPhase& phase() const { return phase_; }
  const ServeOptions& options() const { return options_; }
  WorkerPool& workers() { return workers_; }
  // One of the places of requests with a large body, or none while all are taken.
  std::optional<Slots::Token> takeLargeBody() { return largeBodies_.tryTake(); }
  // One of the places of replies that stay open, or none while all are taken.
  std::optional<Slots::Token> takeStream() { return streams_.tryTake(); }

  // A connection's place in the list of open ones, from its start to its end.
  class Registration {
   public:
    Registration(Registration&& other) noexcept
        : hub_(std::exchange(other.hub_, nullptr)), connection_(other.connection_) {}
    Registration& operator=(Registration&& other) noexcept {
      if (this != &other) {
        end();
        hub_ = std::exchange(other.hub_, nullptr);
        connection_ = other.connection_;
      }
      return *this;
    }
    ~Registration() { end(); }

   private:
    friend class ConnectionHub;
    Registration(ConnectionHub* hub, ConnectionBase* connection)
        : hub_(hub), connection_(connection) {}
    void end() {
      if (hub_ != nullptr) std::exchange(hub_, nullptr)->forget(connection_);
    }
    ConnectionHub* hub_;
    ConnectionBase* connection_;
  };
  // None once the hub is closing.
  std::optional<Registration> enter(ConnectionBase* connection);

 private:
  void forget(ConnectionBase* connection);

  HeadPhase phase_;
  ServeOptions options_;
  WorkerPool workers_;
  Slots served_;  // connections served at once, not refused
  Slots largeBodies_;
  Slots streams_;
  std::mutex mutex_;
  std::unordered_set<ConnectionBase*> open_;
  bool closing_ = false;
};

}  // namespace dravok::http::serving
