#pragma once
// One connection's work, over any stream with Beast's asynchronous interface: the listener's
// sockets in the agent, Beast's test stream in the fuzz target.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "agent/http/connection.h"
#include "agent/http/connection_parts.h"
#include "agent/http/json_reply.h"
#include "agent/http/request_head.h"
#include "common/text/ascii.h"

namespace dravok::http {

// What a connection needs of its stream beyond reading and writing; specialised per stream.
template <class Stream>
struct StreamOps;

namespace detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

// Every step of a connection runs on its strand: reading a head and its body, answering, reading
// the next. While a handler runs on a worker the connection does nothing else. Its deadlines
// are kept by a clock of its own (the watchdog), which closes the socket when one passes even
// while bytes keep arriving.
template <class Stream>
class BasicConnection final : public ConnectionBase {
 public:
  BasicConnection(Stream stream, ConnectionHub& hub, bool served)
      : stream_(std::move(stream)), watchdog_(stream_.get_executor()), hub_(hub), served_(served) {}
  ~BasicConnection() override { hub_.leave(this, served_); }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = self()] { self->begin(); });
  }

  // Closes the socket from the strand, at once and without a goodbye: whatever is pending ends
  // with an error, and the port is not held by a half-closed connection.
  void abort() override {
    asio::post(stream_.get_executor(), [self = self()] {
      StreamOps<Stream>::close(self->stream_);
      self->watchdog_.cancel();
    });
  }

  // The bytes its buffers hold at this moment: the read buffer, the body piece and the body
  // read so far.
  std::size_t heldBytes() const {
    return buffer_.capacity() + piece_.capacity() + body_.data.capacity();
  }

 private:
  enum class Goal { head, bodyPiece };

  void begin() {
    if (!hub_.enter(this)) {
      close();
      return;
    }
    remoteAddress_ = StreamOps<Stream>::remoteAddress(stream_);
    if (served_) {
      readHead();
    } else {
      refuse(kTooManyConnections);
    }
  }

  // ---- Deadlines ----

  // From now on the connection ends at `deadline` unless it is moved again.
  void expireAt(SteadyClock::time_point deadline) {
    deadline_ = deadline;
    watchdog_.expires_at(deadline);
    watchdog_.async_wait([self = self()](beast::error_code ec) {
      // A cancelled or outdated wait is no expiry: only the clock decides.
      if (ec || SteadyClock::now() < self->deadline_) return;
      self->expired_ = true;
      self->close();
    });
  }

  bool expired() const { return expired_ || SteadyClock::now() >= deadline_; }

  // ---- Reading ----

  void readHead() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    continueSent_ = false;
    if (buffer_.size() == 0 && buffer_.capacity() > kIdleBuffer) buffer_.shrink_to_fit();
    expireAt(SteadyClock::now() + hub_.options().timeouts.read);
    goal_ = Goal::head;
    feed();
  }

  bool goalReached() const {
    return goal_ == Goal::head ? parser_->is_header_done() : parser_->is_done();
  }

  // The most the read buffer may hold: a head and one read beyond it, or, inside a body, one
  // read and a chunk line or trailer of as much again. Beyond that a sender is only growing our
  // memory (a chunk line that never ends).
  std::size_t bufferCap() const {
    return goal_ == Goal::head ? kHeaderLimit + kReadPiece : 2 * kReadPiece;
  }

  // Hands buffered bytes to the parser and reads more until the goal is reached, a body piece
  // is full, or the connection fails; then goes on with parsed().
  void feed() {
    try {
      feedOrThrow();
    } catch (...) {
      // Out of memory in the parser or the buffer: this request cannot be taken.
      parsed(bhttp::error::buffer_overflow);
    }
  }

  void feedOrThrow() {
    while (!goalReached() && buffer_.size() > 0) {
      beast::error_code ec;
      std::size_t used = 0;
      try {
        used = parser_->put(buffer_.data(), ec);
      } catch (const std::length_error&) {
        // One field longer than the parser can hold (64 KiB), though within the header limit.
        ec = bhttp::error::header_limit;
      }
      buffer_.consume(used);
      if (ec == bhttp::error::need_buffer) return parsed({});
      if (ec == bhttp::error::need_more) break;
      if (ec) return parsed(ec);
      if (used == 0) break;
    }
    if (goalReached()) return parsed({});
    // A full body piece goes back to its reader before anything more is awaited.
    if (goal_ == Goal::bodyPiece && parser_->get().body().size == 0) return parsed({});
    if (buffer_.size() >= bufferCap()) {
      return parsed(goal_ == Goal::head ? bhttp::error::header_limit
                                        : bhttp::error::buffer_overflow);
    }
    const std::size_t room = bufferCap() - buffer_.size();
    stream_.async_read_some(buffer_.prepare(std::min(beast::read_size(buffer_, kReadPiece), room)),
                            [self = self()](beast::error_code ec, std::size_t n) {
                              self->buffer_.commit(n);
                              if (!ec && self->expired()) ec = beast::error::timeout;
                              if (ec == asio::error::eof) {
                                if (self->parser_->got_some()) {
                                  self->parser_->put_eof(ec);
                                } else {
                                  ec = bhttp::error::end_of_stream;
                                }
                              }
                              if (ec) return self->parsed(ec);
                              self->feed();
                            });
  }

  void parsed(beast::error_code ec) {
    if (goal_ == Goal::head) {
      headRead(ec);
    } else {
      bodyPieceRead(ec);
    }
  }

  // The connection ended, failed or went quiet: nobody is left to answer. Every error but the
  // parser's verdicts on the bytes is one of these, whatever the system calls it (a socket
  // closed under a pending read ends it differently on Windows).
  static bool gone(beast::error_code ec) {
    if (!ec) return false;
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return true;
    return ec.category() != bhttp::make_error_code(bhttp::error::bad_chunk).category();
  }

  void headRead(beast::error_code ec) {
    if (ec == bhttp::error::header_limit) return writeRawAndClose(plainError(kHeaderTooLarge));
    if (gone(ec) || expired_) return close();
    if (ec) return writeRawAndClose(plainError(kBadRequest));
    headersDone_ = SteadyClock::now();

    const auto& msg = parser_->get();
    HeaderFields fields;
    for (const auto& f : msg) fields.emplace_back(f.name_string(), f.value());
    std::optional<Request> request =
        requestFromHead(msg.method_string(), msg.target(), std::move(fields), remoteAddress_);
    if (!request) return writeRawAndClose(plainError(kBadRequest));
    request_ = std::move(*request);
    request_.replyBy = headersDone_ + hub_.options().timeouts.write;
    head_ = request_.method == "HEAD";
    version_ = msg.version();
    body_ = BodyRead{};
    bodyLimit_ =
        parser_->is_done() || !hub_.options().bodyLimits ? 0 : hub_.options().bodyLimits(request_);
    if (bodyLimit_ == 0) return dispatch();
    // A body that may be large waits for no place: it is refused before it is read.
    const auto length = parser_->content_length();
    if (bodyLimit_ > kLargeBody && (!length || *length > kLargeBody)) {
      largeBody_ = hub_.takeLargeBody();
      if (!largeBody_) return refuse(kLargeBodiesBusy);
    }
    startBodyRead();
  }

  void startBodyRead() {
    if (!continueSent_ &&
        equalsIgnoreAsciiCase(parser_->get()[bhttp::field::expect], "100-continue")) {
      continueSent_ = true;
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = self()](beast::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          self->readBodyPiece();
                        });
      return;
    }
    readBodyPiece();
  }

  void readBodyPiece() {
    piece_.resize(std::min(kReadPiece, bodyLimit_ - body_.data.size()));
    parser_->get().body().data = piece_.data();
    parser_->get().body().size = piece_.size();
    parser_->eager(true);
    goal_ = Goal::bodyPiece;
    feed();
  }

  void bodyPieceRead(beast::error_code ec) {
    body_.data.append(piece_.data(), piece_.size() - parser_->get().body().size);
    parser_->get().body().data = nullptr;
    parser_->get().body().size = 0;
    if (gone(ec) || expired_) return close();
    if (ec) {
      // A body that cannot be read (bad chunk, a chunk line or trailer without end): the
      // handler answers it as unreadable, and the connection ends after that answer.
      body_.failed = true;
      return dispatch();
    }
    if (parser_->is_done() || body_.data.size() >= bodyLimit_) return dispatch();
    readBodyPiece();
  }

  // ---- Handling ----

  // The whole request, body up to its limit included, goes to its handler.
  void dispatch() {
    std::string().swap(piece_);
    request_.body = std::make_shared<StringBody>(std::move(body_.data), body_.failed);
    body_ = BodyRead{};
    const ServeOptions& options = hub_.options();
    if (bodyLimit_ == 0 && parser_->is_done() && options.quick && options.quick(request_)) {
      answer(runHandler(hub_.handler(), request_));
      return;
    }
    // The request is read: from now on only the reply's deadline counts, however long the
    // handler takes (a sale of minutes).
    expireAt(request_.replyBy);
    // The worker's job keeps the I/O threads running until its answer is back on the strand.
    auto backOnStrand = asio::make_work_guard(stream_.get_executor());
    asio::post(hub_.workers(), [self = self(), request = std::move(request_),
                                backOnStrand = std::move(backOnStrand)]() mutable {
      // A request that waited for a worker until its reply could no longer be sent is not
      // carried out at all.
      if (SteadyClock::now() >= request.replyBy) {
        asio::post(self->stream_.get_executor(), [self] { self->close(); });
        return;
      }
      Reply reply = runHandler(self->hub_.handler(), request);
      asio::post(self->stream_.get_executor(),
                 [self, reply = std::move(reply)]() mutable { self->answer(std::move(reply)); });
    });
  }

  void answer(Reply reply) {
    // A body the handler left unread is not skipped over: the connection ends after the reply.
    const bool keepAlive = parser_->get().keep_alive() && parser_->is_done();
    expireAt(headersDone_ + hub_.options().timeouts.write);
    if (const char* refusal = unsendableHeader(reply)) return writeRawAndClose(plainError(refusal));
    try {
      response_.emplace(static_cast<bhttp::status>(reply.status), version_);
      for (const auto& [name, value] : reply.headers) response_->insert(name, value);
      const bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
      if (!noBody) {
        const std::size_t length = reply.body.size();
        if (!head_) response_->body() = std::move(reply.body);
        response_->content_length(length);
      }
      response_->keep_alive(keepAlive);
      serializer_.emplace(*response_);
    } catch (...) {
      // Nothing has been sent when building the reply fails.
      return writeRawAndClose(plainError(kInternalError));
    }
    auto written = [self = self(), keepAlive](beast::error_code ec, std::size_t) {
      self->serializer_.reset();
      self->response_.reset();
      self->largeBody_.reset();
      if (ec || !keepAlive || self->expired_) return self->close();
      self->readHead();
    };
    if (head_) {
      serializer_->split(true);
      bhttp::async_write_header(stream_, *serializer_, std::move(written));
    } else {
      bhttp::async_write(stream_, *serializer_, std::move(written));
    }
  }

  // A request that is not served now (beyond the connection cap, or a large body while others
  // are handled): a JSON 503, then the connection ends once the caller has sent its request, so
  // that closing does not reset the answer away.
  void refuse(std::string_view message) {
    Reply reply;
    writeError(reply, 503, std::string(message));
    std::string text = "HTTP/1.1 503 Service Unavailable\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(reply.body.size()) +
            "\r\nConnection: close\r\n\r\n" + reply.body;
    rawOut_ = std::move(text);
    expireAt(SteadyClock::now() + kRefusalLinger);
    asio::async_write(stream_, asio::buffer(rawOut_),
                      [self = self()](beast::error_code ec, std::size_t) {
                        if (ec) return self->close();
                        StreamOps<Stream>::shutdownSend(self->stream_);
                        self->drain();
                      });
  }

  void drain() {
    stream_.async_read_some(buffer_.prepare(kDrainPiece),
                            [self = self()](beast::error_code ec, std::size_t) {
                              if (ec || self->expired()) return self->close();
                              self->drain();
                            });
  }

  void writeRawAndClose(std::string text) {
    rawOut_ = std::move(text);
    expireAt(SteadyClock::now() + hub_.options().timeouts.write);
    asio::async_write(stream_, asio::buffer(rawOut_),
                      [self = self()](beast::error_code, std::size_t) { self->close(); });
  }

  void close() {
    StreamOps<Stream>::shutdownSend(stream_);
    StreamOps<Stream>::close(stream_);
    watchdog_.cancel();
  }

  std::shared_ptr<BasicConnection> self() {
    return std::static_pointer_cast<BasicConnection>(shared_from_this());
  }

  Stream stream_;
  asio::steady_timer watchdog_;
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
  bool expired_ = false;
  ConnectionHub& hub_;
  const bool served_;
  std::string remoteAddress_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  Goal goal_ = Goal::head;
  bool continueSent_ = false;
  bool head_ = false;
  unsigned version_ = 11;
  SteadyClock::time_point headersDone_;
  Request request_;
  std::size_t bodyLimit_ = 0;
  BodyRead body_;
  std::string piece_;
  std::optional<bhttp::response<bhttp::string_body>> response_;
  std::optional<bhttp::serializer<false, bhttp::string_body>> serializer_;
  std::string rawOut_;
  // Held from the head of a request with a large body until its reply is written.
  std::optional<Slots::Token> largeBody_;
};

}  // namespace detail

using detail::BasicConnection;

template <class Stream>
std::shared_ptr<ConnectionBase> ConnectionHub::start(Stream stream) {
  const bool served = admit();
  std::shared_ptr<BasicConnection<Stream>> connection;
  try {
    connection = std::make_shared<BasicConnection<Stream>>(std::move(stream), *this, served);
  } catch (...) {
    if (served) leave(nullptr, true);
    return nullptr;  // no memory for it: the stream closes, the server goes on
  }
  connection->start();
  return connection;
}

}  // namespace dravok::http
