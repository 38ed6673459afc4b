#pragma once
// One connection's work, over any stream with Beast's asynchronous interface: the listener's
// sockets in the agent, Beast's test stream in the tests and the fuzz target.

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

#include "agent/http/json_reply.h"
#include "agent/http/serving/connection.h"
#include "agent/http/serving/connection_parts.h"
#include "agent/http/serving/refused_connection.h"
#include "agent/http/serving/request_head.h"
#include "agent/http/serving/request_reader.h"
#include "agent/http/serving/stream_ops.h"
#include "agent/http/serving/streamed_reply.h"
#include "agent/http/serving/watchdog.h"
#include "agent/http/serving/whole_reply.h"

namespace dravok::http::serving {

namespace detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using SteadyClock = std::chrono::steady_clock;

// A served connection. Every step runs on its strand: reading a head, deciding on it, reading
// the body its route takes, answering, reading the next. While a handler runs on a worker the
// connection does nothing else. Its deadlines are kept by its watchdog, which closes the stream
// when one passes even while bytes keep arriving.
//
// What lives as long as the connection is its members; what one phase needs is that phase's
// alone: the exchange of a request (read, then handled), a whole reply, a reply that stays
// open, a plain answer that ends the connection, the stream handed to a refused connection, or
// closed. A reply's pending writes hold the reply itself, so a phase may end under them.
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
      if (self->handedOff()) return;
      self->stopStream();
      self->phase_ = Closed{};
      StreamOps<Stream>::close(self->stream_);
      self->watchdog_.cancel();
    });
  }

  std::size_t heldBytes() const { return reader_.heldBytes(); }

 private:
  friend class WholeReply<BasicConnection>;
  friend class StreamedReply<BasicConnection>;
  using Whole = WholeReply<BasicConnection>;
  using Streamed = StreamedReply<BasicConnection>;

  // ---- The phases ----

  // One request, from its head until its reply begins: read, then handled on a worker.
  struct Exchange {
    Request request;
    Route route;
    bool inBody = false;  // its head is read, its body is being read
    bool continueSent = false;
    bool headOnly = false;  // a HEAD request
    unsigned version = 11;
    SteadyClock::time_point headersDone;
    std::string path;  // the request's, kept for the answer's account when the request has gone
    // Held from the head of a request with a large body until its reply is written.
    std::optional<Slots::Token> largeBody;
  };
  // A plain answer that ends the connection, written as it is.
  struct PlainAnswer {
    std::shared_ptr<const std::string> text;
  };
  // The stream went to a refused connection of its own, which answers and drains it.
  struct HandedOff {};
  struct Closed {};
  using Phase = std::variant<Exchange, std::shared_ptr<Whole>, std::shared_ptr<Streamed>,
                             PlainAnswer, HandedOff, Closed>;

  // ---- What the replies use of the connection ----

  Stream& stream() { return stream_; }
  Watchdog& watchdog() { return watchdog_; }
  ConnectionHub& hub() { return hub_; }
  const asio::any_io_executor& executor() const { return executor_; }
  // Whether this reply is still the connection's phase: one that was closed under it does
  // nothing more.
  template <class R>
  bool holds(const std::shared_ptr<R>& reply) const {
    const auto* held = std::get_if<std::shared_ptr<R>>(&phase_);
    return held != nullptr && *held == reply;
  }

  bool handedOff() const { return std::holds_alternative<HandedOff>(phase_); }
  Exchange& exchange() { return std::get<Exchange>(phase_); }
  // A reply that stays open stops: its port or device is let go soon after the caller.
  void stopStream() {
    if (auto* streamed = std::get_if<std::shared_ptr<Streamed>>(&phase_)) (*streamed)->stop();
  }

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
    phase_ = Exchange{};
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
                              if (!std::holds_alternative<Exchange>(self->phase_)) return;
                              if (!ec && self->watchdog_.expired()) ec = beast::error::timeout;
                              if (ec == asio::error::eof) ec = self->reader_.endOfStream();
                              if (ec) return self->parsed(ec);
                              self->read();
                            });
  }

  void parsed(beast::error_code ec) {
    if (exchange().inBody) {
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
    Exchange& ex = exchange();
    ex.headersDone = SteadyClock::now();

    const auto& msg = reader_.parser().get();
    HeaderFields fields;
    for (const auto& f : msg) fields.emplace_back(f.name_string(), f.value());
    std::optional<Request> request =
        requestFromHead(msg.method_string(), msg.target(), std::move(fields), remoteAddress_);
    if (!request) return writeRawAndClose(plainError(kBadRequest));
    ex.request = std::move(*request);
    ex.path = ex.request.path;
    ex.request.replyBy = ex.headersDone + hub_.options().timeouts.write;
    ex.headOnly = ex.request.method == "HEAD";
    ex.version = msg.version();

    // The access phase and the route, on the head alone: a refusal, a preflight or a redirect
    // is answered before any of the body is read.
    std::optional<HeadDecision> decision;
    try {
      decision = hub_.phase()(ex.request);
    } catch (...) {
      return writeRawAndClose(plainError(kInternalError));
    }
    if (Reply* answered = std::get_if<Reply>(&*decision)) return answer(std::move(*answered));
    ex.route = std::get<Route>(std::move(*decision));

    const std::size_t bodyLimit = reader_.messageDone() ? 0 : ex.route.rules.bodyLimit;
    if (bodyLimit == 0) {
      return dispatch(BodyRead{}, ex.route.rules.onIoThread && reader_.messageDone());
    }
    // A body that may be large waits for no place: it is refused before it is read.
    const auto length = reader_.parser().content_length();
    if (bodyLimit > kLargeBody && (!length || *length > kLargeBody)) {
      ex.largeBody = hub_.takeLargeBody();
      if (!ex.largeBody) return handOffRefused(kLargeBodiesBusy);
    }
    reader_.startBody(bodyLimit);
    ex.inBody = true;
    if (!ex.continueSent && reader_.expectsContinue()) {
      ex.continueSent = true;
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = self()](beast::error_code ec, std::size_t) {
                          if (!std::holds_alternative<Exchange>(self->phase_)) return;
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
    phase_ = HandedOff{};
    (void)hub_.refuse(std::move(stream_), message);
  }

  // ---- Handling ----

  // The whole request, body up to its route's limit included, goes to the route's handler; one
  // answered on the I/O thread without a body is answered here.
  void dispatch(BodyRead body, bool onIoThread = false) {
    Exchange& ex = exchange();
    ex.inBody = false;
    ex.request.body = std::make_shared<StringBody>(std::move(body.data), body.failed);
    if (onIoThread) {
      answer(runHandler(ex.route.handler, ex.request));
      return;
    }
    // The request is read: from now on only the reply's deadline counts, however long the
    // handler takes (a sale of minutes).
    expireAt(ex.request.replyBy);
    // The worker's job keeps the I/O threads running until its answer is back on the strand.
    auto backOnStrand = asio::make_work_guard(executor_);
    hub_.workers().post([self = self(), request = std::move(ex.request),
                         handler = std::move(ex.route.handler),
                         backOnStrand = std::move(backOnStrand)]() mutable {
      // A request that waited for a worker until its reply could no longer be sent is
      // not carried out at all.
      if (SteadyClock::now() >= request.replyBy) {
        asio::post(self->executor_, [self] { self->close(); });
        return;
      }
      Reply reply = runHandler(handler, request);
      asio::post(self->executor_, [self, reply = std::move(reply)]() mutable {
        if (!std::holds_alternative<Exchange>(self->phase_)) return;  // closed meanwhile
        self->answer(std::move(reply));
      });
    });
  }

  // ---- Answering ----

  // One whole reply, or one that stays open.
  void answer(Reply reply) {
    if (reply.stream) return answerStream(std::move(reply));
    Exchange& ex = exchange();
    told(ex, reply.status);
    // A body left unread, by the handler or by an answer on the head, is not skipped over: the
    // connection ends after the reply.
    const bool keepAlive = reader_.parser().get().keep_alive() && reader_.messageDone();
    expireAt(ex.headersDone + hub_.options().timeouts.write);
    if (const char* refusal = unsendableHeader(reply)) return writeRawAndClose(plainError(refusal));
    auto whole = Whole::make(std::move(reply),
                             {ex.version, ex.headOnly, keepAlive, std::move(ex.largeBody)});
    // Nothing has been sent when building the reply fails.
    if (!whole) return writeRawAndClose(plainError(kInternalError));
    phase_ = whole;
    whole->start(*this);
  }

  void answerStream(Reply reply) {
    std::optional<Slots::Token> place = hub_.takeStream();
    if (!place) {
      reply.stream->stop();
      Reply busy;
      busy.headers = std::move(reply.headers);
      writeError(busy, 503, std::string(kStreamsBusy));
      return answer(std::move(busy));
    }
    const unsigned version = exchange().version;
    expireAt(SteadyClock::now() + reply.stream->longest());
    if (const char* refusal = unsendableHeader(reply)) {
      reply.stream->stop();
      return writeRawAndClose(plainError(refusal));
    }
    told(exchange(), reply.status);
    const std::shared_ptr<ReplyStream> source = reply.stream;
    auto streamed = Streamed::make(std::move(reply), version, std::move(*place));
    if (!streamed) {
      source->stop();
      return writeRawAndClose(plainError(kInternalError));
    }
    phase_ = streamed;
    streamed->start(*this);
  }

  // The answer's account, for whoever keeps one.
  void told(const Exchange& ex, unsigned status) {
    const auto& onAnswer = hub_.options().onAnswer;
    if (onAnswer) onAnswer(ex.path, status, SteadyClock::now() - ex.headersDone);
  }

  void writeRawAndClose(std::string text) {
    auto out = std::make_shared<const std::string>(std::move(text));
    phase_ = PlainAnswer{out};
    expireAt(SteadyClock::now() + hub_.options().timeouts.write);
    asio::async_write(stream_, asio::buffer(*out),
                      [self = self(), out](beast::error_code, std::size_t) { self->close(); });
  }

  void close() {
    if (handedOff()) return;
    stopStream();
    phase_ = Closed{};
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
  Phase phase_ = Closed{};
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

}  // namespace dravok::http::serving
