#pragma once
// A connection that is not served now (beyond the connection cap, or a large body beyond the few
// handled at once), over any stream with Beast's asynchronous interface.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/http/json_reply.h"
#include "agent/http/serving/connection.h"
#include "agent/http/serving/connection_parts.h"
#include "agent/http/serving/stream_ops.h"
#include "agent/http/serving/watchdog.h"

namespace dravok::http::serving::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using SteadyClock = std::chrono::steady_clock;

// A connection that is not served: its 503, then it reads and drops what the caller still sends
// until the caller closes or the linger ends, so that closing does not reset the answer away.
// Many may be open at once, so each holds little.
template <class Stream>
class RefusedConnection final : public ConnectionBase {
 public:
  RefusedConnection(Stream stream, ConnectionHub& hub, std::string_view message)
      : stream_(std::move(stream)), watchdog_(stream_.get_executor()), hub_(hub) {
    Reply reply;
    writeError(reply, 503, std::string(message));
    std::string text = "HTTP/1.1 503 Service Unavailable\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    out_ = text + "Content-Length: " + std::to_string(reply.body.size()) +
           "\r\nConnection: close\r\n\r\n" + reply.body;
  }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = self()] { self->begin(); });
  }

  void abort() override {
    asio::post(stream_.get_executor(), [self = self()] { self->close(); });
  }

 private:
  void begin() {
    registration_ = hub_.enter(this);
    if (!registration_) return close();
    watchdog_.expireAt(SteadyClock::now() + kRefusalLinger, [self = self()] { self->close(); });
    asio::async_write(stream_, asio::buffer(out_),
                      [self = self()](beast::error_code ec, std::size_t) {
                        if (ec) return self->close();
                        StreamOps<Stream>::shutdownSend(self->stream_);
                        self->drain();
                      });
  }

  void drain() {
    stream_.async_read_some(asio::buffer(dropped_),
                            [self = self()](beast::error_code ec, std::size_t) {
                              if (ec || self->watchdog_.expired()) return self->close();
                              self->drain();
                            });
  }

  void close() {
    StreamOps<Stream>::close(stream_);
    watchdog_.cancel();
  }

  std::shared_ptr<RefusedConnection> self() {
    return std::static_pointer_cast<RefusedConnection>(shared_from_this());
  }

  Stream stream_;
  Watchdog watchdog_;
  ConnectionHub& hub_;
  std::optional<ConnectionHub::Registration> registration_;
  std::string out_;
  char dropped_[kDrainPiece];
};

}  // namespace dravok::http::serving::detail
