#pragma once
// One connection's work, over any stream with Beast's asynchronous interface: the listener's
// sockets in the agent, Beast's test stream in the tests and the fuzz target.

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "agent/http/connection.h"
#include "agent/http/connection_parts.h"
#include "agent/http/json_reply.h"
#include "agent/http/refused_connection.h"
#include "agent/http/request_head.h"
#include "agent/http/request_reader.h"
#include "agent/http/stream_ops.h"
#include "agent/http/watchdog.h"

namespace dravok::http {

namespace detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using SteadyClock = std::chrono::steady_clock;

// A served connection. Every step runs on its strand: reading a head, deciding on it, reading
// the body its route takes, answering, reading the next. While a handler runs on a worker the
// connection does nothing else. Its deadlines are kept by its watchdog, which closes the stream
// when one passes even while bytes keep arriving.
template <class Stream>
class BasicConnection final : public ConnectionBase {
 public:
  BasicConnection(Stream stream, ConnectionHub& hub, Slots::Token admission)
      : executor_(stream.get_executor()),
        stream_(std::move(stream)),
        watchdog_(executor_),
        hub_(hub),
        admission_(std::move(admission)) {}

  void start() {
    asio::dispatch(executor_, [self = self()] { self->begin(); });
  }

  // Closes the stream from the strand, at once and without a goodbye: whatever is pending ends
  // with an error, and the port is not held by a half-closed connection.
  void abort() override {
    asio::post(executor_, [self = self()] {
      if (self->handedOff_) return;
      self->closed_ = true;
      if (self->source_) self->source_->stop();
      StreamOps<Stream>::close(self->stream_);
      self->watchdog_.cancel();
    });
  }

  std::size_t heldBytes() const { return reader_.heldBytes(); }

 private:
  void begin() {
    registration_ = hub_.enter(this);
    if (!registration_) return close();
    remoteAddress_ = StreamOps<Stream>::remoteAddress(stream_);
    readHead();
  }

  void expireAt(SteadyClock::time_point deadline) {
    watchdog_.expireAt(deadline, [self = self()] { self->close(); });
  }

  // ---- Reading ----

  void readHead() {
    reader_.startHead();
    continueSent_ = false;
    expireAt(SteadyClock::now() + hub_.options().timeouts.read);
    read();
  }

  // Reads until the reader's goal is reached or the connection fails; then goes on with
  // parsed().
  void read() {
    beast::error_code ec;
    if (reader_.advance(ec) || ec) return parsed(ec);
    stream_.async_read_some(reader_.prepareRead(),
                            [self = self()](beast::error_code ec, std::size_t n) {
                              self->reader_.commitRead(n);
                              if (!ec && self->watchdog_.expired()) ec = beast::error::timeout;
                              if (ec == asio::error::eof) ec = self->reader_.endOfStream();
                              if (ec) return self->parsed(ec);
                              self->read();
                            });
  }

  void parsed(beast::error_code ec) {
    if (readingBody_) {
      bodyPieceRead(ec);
    } else {
      headRead(ec);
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
    if (gone(ec) || watchdog_.fired()) return close();
    if (ec) return writeRawAndClose(plainError(kBadRequest));
    headersDone_ = SteadyClock::now();

    const auto& msg = reader_.parser().get();
    HeaderFields fields;
    for (const auto& f : msg) fields.emplace_back(f.name_string(), f.value());
    std::optional<Request> request =
        requestFromHead(msg.method_string(), msg.target(), std::move(fields), remoteAddress_);
    if (!request) return writeRawAndClose(plainError(kBadRequest));
    request_ = std::move(*request);
    request_.replyBy = headersDone_ + hub_.options().timeouts.write;
    head_ = request_.method == "HEAD";
    version_ = msg.version();

    // The access phase and the route, on the head alone: a refusal, a preflight or a redirect
    // is answered before any of the body is read.
    std::optional<HeadDecision> decision;
    try {
      decision = hub_.phase()(request_);
    } catch (...) {
      return writeRawAndClose(plainError(kInternalError));
    }
    if (Reply* answered = std::get_if<Reply>(&*decision)) return answer(std::move(*answered));
    route_ = std::get<Route>(std::move(*decision));

    const std::size_t bodyLimit = reader_.messageDone() ? 0 : route_.bodyLimit;
    if (bodyLimit == 0) return dispatch(BodyRead{}, route_.quick && reader_.messageDone());
    // A body that may be large waits for no place: it is refused before it is read.
    const auto length = reader_.parser().content_length();
    if (bodyLimit > kLargeBody && (!length || *length > kLargeBody)) {
      largeBody_ = hub_.takeLargeBody();
      if (!largeBody_) return handOffRefused(kLargeBodiesBusy);
    }
    reader_.startBody(bodyLimit);
    readingBody_ = true;
    if (!continueSent_ && reader_.expectsContinue()) {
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
    reader_.startBodyPiece();
    read();
  }

  void bodyPieceRead(beast::error_code ec) {
    const bool whole = reader_.takePiece();
    if (gone(ec) || watchdog_.fired()) return close();
    if (ec) {
      // A body that cannot be read (bad chunk, a chunk line or trailer without end): the
      // handler answers it as unreadable, and the connection ends after that answer.
      return dispatch(reader_.takeBody(/*failed=*/true));
    }
    if (whole) return dispatch(reader_.takeBody(/*failed=*/false));
    readBodyPiece();
  }

  // The stream goes to a refused connection of its own, which answers and drains it; this one
  // ends here.
  void handOffRefused(std::string_view message) {
    watchdog_.cancel();
    handedOff_ = true;
    (void)hub_.refuse(std::move(stream_), message);
  }

  // ---- Handling ----

  // The whole request, body up to its route's limit included, goes to the route's handler; a
  // quick one without a body is answered here on the I/O thread.
  void dispatch(BodyRead body, bool quick = false) {
    readingBody_ = false;
    request_.body = std::make_shared<StringBody>(std::move(body.data), body.failed);
    if (quick) {
      answer(runHandler(route_.handler, request_));
      return;
    }
    // The request is read: from now on only the reply's deadline counts, however long the
    // handler takes (a sale of minutes).
    expireAt(request_.replyBy);
    // The worker's job keeps the I/O threads running until its answer is back on the strand.
    auto backOnStrand = asio::make_work_guard(executor_);
    hub_.workers().post([self = self(), request = std::move(request_),
                         handler = std::move(route_.handler),
                         backOnStrand = std::move(backOnStrand)]() mutable {
      // A request that waited for a worker until its reply could no longer be sent is
      // not carried out at all.
      if (SteadyClock::now() >= request.replyBy) {
        asio::post(self->executor_, [self] { self->close(); });
        return;
      }
      Reply reply = runHandler(handler, request);
      asio::post(self->executor_,
                 [self, reply = std::move(reply)]() mutable { self->answer(std::move(reply)); });
    });
  }

  // ---- Answering ----

  // One whole reply, or one that stays open (answerStream).
  void answer(Reply reply) {
    if (reply.stream) return answerStream(std::move(reply));
    // A body left unread, by the handler or by an answer on the head, is not skipped over: the
    // connection ends after the reply.
    const bool keepAlive = reader_.parser().get().keep_alive() && reader_.messageDone();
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
      if (ec || !keepAlive || self->watchdog_.fired()) return self->close();
      self->readHead();
    };
    if (head_) {
      serializer_->split(true);
      bhttp::async_write_header(stream_, *serializer_, std::move(written));
    } else {
      bhttp::async_write(stream_, *serializer_, std::move(written));
    }
  }

  // A reply that stays open: its head, then each piece its stream makes on a worker, sent as a
  // chunk (to HTTP/1.0, which has no chunks, as it is, the close ending the body), until the
  // stream ends, the caller goes or the stream's longest time has passed. The connection serves
  // no other request meanwhile and closes after it; reading goes on only to see the caller go.
  void answerStream(Reply reply) {
    source_ = std::move(reply.stream);
    streamPlace_ = hub_.takeStream();
    if (!streamPlace_) {
      source_->stop();
      source_.reset();
      Reply busy;
      busy.headers = std::move(reply.headers);
      writeError(busy, 503, std::string(kStreamsBusy));
      return answer(std::move(busy));
    }
    expireAt(SteadyClock::now() + source_->longest());
    if (const char* refusal = unsendableHeader(reply)) return writeRawAndClose(plainError(refusal));
    try {
      streamHead_.emplace(static_cast<bhttp::status>(reply.status), version_);
      for (const auto& [name, value] : reply.headers) streamHead_->insert(name, value);
      chunked_ = version_ >= 11;
      streamHead_->chunked(chunked_);
      streamHead_->keep_alive(false);
      streamSerializer_.emplace(*streamHead_);
    } catch (...) {
      return writeRawAndClose(plainError(kInternalError));
    }
    bhttp::async_write_header(stream_, *streamSerializer_,
                              [self = self()](beast::error_code ec, std::size_t) {
                                if (ec || self->watchdog_.fired()) return self->close();
                                self->watchCaller();
                                self->nextPiece();
                              });
  }

  // A read that ends only when the caller closes its side or the connection fails; what the
  // caller sends meanwhile is dropped.
  void watchCaller() {
    stream_.async_read_some(asio::buffer(callerBytes_),
                            [self = self()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->watchCaller();
                            });
  }

  void nextPiece() {
    auto backOnStrand = asio::make_work_guard(executor_);
    hub_.workers().post([self = self(), source = source_,
                         backOnStrand = std::move(backOnStrand)]() mutable {
      std::optional<std::string> piece;
      try {
        piece = source->next();
      } catch (...) {
        // A stream that fails ends the reply.
      }
      asio::post(self->executor_,
                 [self, piece = std::move(piece)]() mutable { self->sendPiece(std::move(piece)); });
    });
  }

  void sendPiece(std::optional<std::string> piece) {
    if (closed_) return;
    if (!piece) {
      if (!chunked_) return close();
      return asio::async_write(stream_, bhttp::make_chunk_last(),
                               [self = self()](beast::error_code, std::size_t) { self->close(); });
    }
    pieceOut_ = std::move(*piece);
    auto written = [self = self()](beast::error_code ec, std::size_t) {
      if (ec || self->watchdog_.fired()) return self->close();
      self->nextPiece();
    };
    if (!chunked_) return asio::async_write(stream_, asio::buffer(pieceOut_), std::move(written));
    asio::async_write(stream_, bhttp::make_chunk(asio::buffer(pieceOut_)), std::move(written));
  }

  void writeRawAndClose(std::string text) {
    rawOut_ = std::move(text);
    expireAt(SteadyClock::now() + hub_.options().timeouts.write);
    asio::async_write(stream_, asio::buffer(rawOut_),
                      [self = self()](beast::error_code, std::size_t) { self->close(); });
  }

  void close() {
    if (handedOff_) return;
    closed_ = true;
    // A stream under way stops: its port or device is let go soon after the caller.
    if (source_) source_->stop();
    StreamOps<Stream>::shutdownSend(stream_);
    StreamOps<Stream>::close(stream_);
    watchdog_.cancel();
  }

  std::shared_ptr<BasicConnection> self() {
    return std::static_pointer_cast<BasicConnection>(shared_from_this());
  }

  // The strand of the stream, kept apart from it: the stream may go to a refused connection.
  asio::any_io_executor executor_;
  Stream stream_;
  Watchdog watchdog_;
  ConnectionHub& hub_;
  // Its place among the connections served at once, and in the hub's list, for its whole life.
  Slots::Token admission_;
  std::optional<ConnectionHub::Registration> registration_;
  std::string remoteAddress_;
  RequestReader reader_;
  bool readingBody_ = false;
  bool continueSent_ = false;
  bool handedOff_ = false;  // the stream went to a refused connection
  bool head_ = false;
  unsigned version_ = 11;
  SteadyClock::time_point headersDone_;
  Request request_;
  Route route_;
  // Held from the head of a request with a large body until its reply is written.
  std::optional<Slots::Token> largeBody_;
  std::optional<bhttp::response<bhttp::string_body>> response_;
  std::optional<bhttp::serializer<false, bhttp::string_body>> serializer_;
  std::string rawOut_;
  bool closed_ = false;
  // A reply that stays open: its source, its place among those served at once, its head and
  // the piece being written.
  std::shared_ptr<ReplyStream> source_;
  std::optional<Slots::Token> streamPlace_;
  std::optional<bhttp::response<bhttp::empty_body>> streamHead_;
  std::optional<bhttp::serializer<false, bhttp::empty_body>> streamSerializer_;
  std::string pieceOut_;
  bool chunked_ = true;  // false for an HTTP/1.0 caller
  std::array<char, 64> callerBytes_{};
};

}  // namespace detail

using detail::BasicConnection;

template <class Stream>
std::shared_ptr<ConnectionBase> ConnectionHub::start(Stream stream) {
  std::optional<Slots::Token> admission = served_.tryTake();
  if (!admission) return refuse(std::move(stream), detail::kTooManyConnections);
  try {
    auto connection = std::make_shared<detail::BasicConnection<Stream>>(std::move(stream), *this,
                                                                        std::move(*admission));
    connection->start();
    return connection;
  } catch (...) {
    return nullptr;  // no memory for it: the stream closes, the server goes on
  }
}

template <class Stream>
std::shared_ptr<ConnectionBase> ConnectionHub::refuse(Stream stream, std::string_view message) {
  try {
    auto refused =
        std::make_shared<detail::RefusedConnection<Stream>>(std::move(stream), *this, message);
    refused->start();
    return refused;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace dravok::http
