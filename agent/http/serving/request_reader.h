#pragma once
// One connection's reading of requests, without the stream: the bytes received so far, the
// parser they go through, the cap on what may be buffered, and a body taken piece by piece up to
// its route's limit. The connection does the reads; this says what it may read and what the
// bytes came to.
//
// Beast's own http::async_read_some is not used: its parser throws std::length_error from put()
// for a field longer than the 16-bit lengths it keeps (64 KiB), which inside that operation would
// escape an I/O thread's handler instead of becoming a 431, and a body piece that is full must go
// back to the connection before anything more is awaited.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <optional>

#include "agent/http/message.h"
#include "agent/http/serving/connection_parts.h"

namespace dravok::http::serving::detail {

class RequestReader {
 public:
  enum class Goal { head, bodyPiece };

  // A new request's head: the bytes already received (a pipelined request) stay.
  void startHead();
  // The body, up to this limit, read in pieces from here on.
  void startBody(std::size_t limit);
  // The next piece of the body: at most a read's worth and what the limit leaves.
  void startBodyPiece();

  // Hands the buffered bytes to the parser. True once the goal is reached (the head is read,
  // the body piece is full or the message is done); false when a read must come first; an error
  // for a head or buffer too large, or bytes that are no request.
  bool advance(boost::system::error_code& ec);

  // Where the next read goes: never so much that the buffer passes its cap.
  boost::beast::flat_buffer::mutable_buffers_type prepareRead();
  void commitRead(std::size_t bytes) { buffer_.commit(bytes); }
  // The stream has ended: the parser's verdict on a message cut there, end_of_stream when
  // nothing of one had come.
  boost::system::error_code endOfStream();

  // The body piece just read is added to the body; true once the body is whole or at its limit.
  bool takePiece();
  // What was read of the body, with failed set when it could not be read to its end.
  BodyRead takeBody(bool failed);

  Parser& parser() { return *parser_; }
  const Parser& parser() const { return *parser_; }
  bool messageDone() const { return parser_->is_done(); }
  bool expectsContinue() const;

  // The bytes its buffers hold at this moment: the read buffer, the body piece and the body
  // read so far.
  std::size_t heldBytes() const {
    return buffer_.capacity() + piece_.capacity() + body_.data.capacity();
  }

 private:
  bool goalReached() const;
  // The most the read buffer may hold: a head and one read beyond it, or, inside a body, one
  // read and a chunk line or trailer of as much again. Beyond that a sender is only growing our
  // memory (a chunk line that never ends).
  std::size_t bufferCap() const;
  bool advanceOrThrow(boost::system::error_code& ec);

  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  Goal goal_ = Goal::head;
  std::size_t bodyLimit_ = 0;
  BodyRead body_;
  std::string piece_;
};

}  // namespace dravok::http::serving::detail
