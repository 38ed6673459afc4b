/*
 * Turns one connection's bytes into request heads and size-limited bodies, doing no I/O itself.
 * Received bytes wait in a buffer that outlives each request, and advance() feeds them to the
 * parser until the current goal is met. When it returns false without an error, the caller reads
 * into prepareRead(), commits and advances again. A body repeats startBodyPiece(), advance() and
 * takePiece() until the last returns true, then takeBody() hands it over.
 */
#include "agent/http/serving/request_reader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/text/ascii.h"

namespace dravok::http::serving::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;

void RequestReader::startHead() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  // The parser's own body limit is lifted because startBodyPiece() and takePiece() stop at the
  // route's limit without a parse error.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  if (buffer_.size() == 0 && buffer_.capacity() > kIdleBuffer) buffer_.shrink_to_fit();
  goal_ = Goal::head;
}

void RequestReader::startBody(std::size_t limit) {
  bodyLimit_ = limit;
  body_ = BodyRead{};
}

void RequestReader::startBodyPiece() {
  // With a limit of 10 and 4 bytes held, the piece is at most 6, so the body cannot pass its
  // limit.
  piece_.resize(std::min(kReadPiece, bodyLimit_ - body_.data.size()));
  parser_->get().body().data = piece_.data();
  parser_->get().body().size = piece_.size();
  parser_->eager(true);
  goal_ = Goal::bodyPiece;
}

bool RequestReader::goalReached() const {
  return goal_ == Goal::head ? parser_->is_header_done() : parser_->is_done();
}

std::size_t RequestReader::bufferCap() const {
  return goal_ == Goal::head ? kHeaderLimit + kReadPiece : 2 * kReadPiece;
}

bool RequestReader::advance(boost::system::error_code& ec) {
  try {
    return advanceOrThrow(ec);
  } catch (...) {
    // Out of memory in the parser or the buffer: this request cannot be taken.
    ec = bhttp::error::buffer_overflow;
    return false;
  }
}

bool RequestReader::advanceOrThrow(boost::system::error_code& ec) {
  ec = {};
  while (!goalReached() && buffer_.size() > 0) {
    std::size_t used = 0;
    try {
      used = parser_->put(buffer_.data(), ec);
    } catch (const std::length_error&) {
      // One field longer than the parser can hold (64 KiB), though within the header limit.
      ec = bhttp::error::header_limit;
    }
    // Comes before the error checks, since put() can use bytes and still report need_buffer; left
    // here, they would be parsed twice.
    buffer_.consume(used);
    if (ec == bhttp::error::need_buffer) {
      ec = {};
      return true;
    }
    if (ec == bhttp::error::need_more) {
      ec = {};
      break;
    }
    if (ec) return false;
    if (used == 0) break;
  }
  if (goalReached()) return true;
  // A full body piece goes back to its reader before anything more is awaited.
  if (goal_ == Goal::bodyPiece && parser_->get().body().size == 0) return true;
  if (buffer_.size() >= bufferCap()) {
    ec = goal_ == Goal::head ? bhttp::error::header_limit : bhttp::error::buffer_overflow;
    return false;
  }
  return false;
}

beast::flat_buffer::mutable_buffers_type RequestReader::prepareRead() {
  // Cannot wrap once advance() has returned false without an error, as the buffer is then below
  // its cap.
  const std::size_t room = bufferCap() - buffer_.size();
  return buffer_.prepare(std::min(beast::read_size(buffer_, kReadPiece), room));
}

boost::system::error_code RequestReader::endOfStream() {
  boost::system::error_code ec;
  if (!parser_->got_some()) return bhttp::error::end_of_stream;
  parser_->put_eof(ec);
  return ec;
}

bool RequestReader::takePiece() {
  // The parser lowers size to the room left: a 100-byte piece with 30 left adds 70 bytes.
  body_.data.append(piece_.data(), piece_.size() - parser_->get().body().size);
  parser_->get().body().data = nullptr;
  parser_->get().body().size = 0;
  return parser_->is_done() || body_.data.size() >= bodyLimit_;
}

BodyRead RequestReader::takeBody(bool failed) {
  // Swapping frees the capacity, which clear() would keep and heldBytes() would still count.
  std::string().swap(piece_);
  BodyRead body = std::move(body_);
  body.failed = failed;
  body_ = BodyRead{};
  return body;
}

bool RequestReader::expectsContinue() const {
  return equalsIgnoreAsciiCase(parser_->get()[bhttp::field::expect], "100-continue");
}

}  // namespace dravok::http::serving::detail
