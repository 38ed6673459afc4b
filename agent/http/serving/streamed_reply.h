#pragma once
// A connection's phase of a reply that stays open: its head, then each piece its stream makes
// on a worker, sent as a chunk (to HTTP/1.0, which has no chunks, as it is, the close ending the
// body), until the stream ends, the caller goes or the stream's longest time has passed. The
// connection serves no other request meanwhile and closes after it; reading goes on only to see
// the caller go.

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "agent/http/message.h"
#include "agent/http/serving/connection_parts.h"
#include "common/slots.h"

namespace dravok::http::serving::detail {

template <class Connection>
class StreamedReply : public std::enable_shared_from_this<StreamedReply<Connection>> {
 public:
  // The reply of `reply.stream` in one of the places of replies that stay open; nothing when
  // its head cannot be built, and then nothing has been sent.
  static std::shared_ptr<StreamedReply> make(Reply reply, unsigned version, Slots::Token place) {
    try {
      auto made = std::shared_ptr<StreamedReply>(
          new StreamedReply(std::move(reply.stream), std::move(place), version >= 11));
      auto& head = made->head_;
      head.result(static_cast<bhttp::status>(reply.status));
      head.version(version);
      for (const auto& [name, value] : reply.headers) head.insert(name, value);
      head.chunked(made->chunked_);
      head.keep_alive(false);
      made->serializer_.emplace(head);
      return made;
    } catch (...) {
      return nullptr;
    }
  }

  // The longest it may stay open.
  std::chrono::milliseconds longest() const { return source_->longest(); }

  // Writes the head, then the pieces, on the connection, which must hold it as its phase
  // meanwhile.
  void start(Connection& connection) {
    bhttp::async_write_header(connection.stream(), *serializer_,
                              [self = connection.self(), me = this->shared_from_this()](
                                  boost::beast::error_code ec, std::size_t) {
                                if (!self->holds(me)) return;
                                if (ec || self->watchdog().fired()) return self->close();
                                me->watchCaller(*self);
                                me->nextPiece(*self);
                              });
  }

  // The caller went away or the connection ends: a next() under way returns soon.
  void stop() { source_->stop(); }

 private:
  StreamedReply(std::shared_ptr<ReplyStream> source, Slots::Token place, bool chunked)
      : source_(std::move(source)), place_(std::move(place)), chunked_(chunked) {}

  // A read that ends only when the caller closes its side or the connection fails; what the
  // caller sends meanwhile is dropped.
  void watchCaller(Connection& connection) {
    connection.stream().async_read_some(boost::asio::buffer(callerBytes_),
                                        [self = connection.self(), me = this->shared_from_this()](
                                            boost::beast::error_code ec, std::size_t) {
                                          if (!self->holds(me)) return;
                                          if (ec) return self->close();
                                          me->watchCaller(*self);
                                        });
  }

  void nextPiece(Connection& connection) {
    auto backOnStrand = boost::asio::make_work_guard(connection.executor());
    connection.hub().workers().post([self = connection.self(), me = this->shared_from_this(),
                                     backOnStrand = std::move(backOnStrand)]() mutable {
      std::optional<std::string> piece;
      try {
        piece = me->source_->next();
      } catch (...) {
        // A stream that fails ends the reply.
      }
      boost::asio::post(self->executor(), [self, me, piece = std::move(piece)]() mutable {
        me->sendPiece(*self, std::move(piece));
      });
    });
  }

  void sendPiece(Connection& connection, std::optional<std::string> piece) {
    if (!connection.holds(this->shared_from_this())) return;
    if (!piece) {
      if (!chunked_) return connection.close();
      return boost::asio::async_write(
          connection.stream(), bhttp::make_chunk_last(),
          [self = connection.self()](boost::beast::error_code, std::size_t) { self->close(); });
    }
    piece_ = std::move(*piece);
    auto written = [self = connection.self(), me = this->shared_from_this()](
                       boost::beast::error_code ec, std::size_t) {
      if (!self->holds(me)) return;
      if (ec || self->watchdog().fired()) return self->close();
      me->nextPiece(*self);
    };
    if (!chunked_) {
      return boost::asio::async_write(connection.stream(), boost::asio::buffer(piece_),
                                      std::move(written));
    }
    boost::asio::async_write(connection.stream(), bhttp::make_chunk(boost::asio::buffer(piece_)),
                             std::move(written));
  }

  std::shared_ptr<ReplyStream> source_;
  Slots::Token place_;  // among the replies served at once, for as long as it is open
  const bool chunked_;  // false for an HTTP/1.0 caller
  bhttp::response<bhttp::empty_body> head_;
  std::optional<bhttp::serializer<false, bhttp::empty_body>> serializer_;
  std::string piece_;  // the piece being written
  std::array<char, 64> callerBytes_{};
};

}  // namespace dravok::http::serving::detail
