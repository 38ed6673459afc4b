#pragma once
// What a handler sees of one HTTP exchange, independent of the server that carries it, so routes
// can be tested from tables without sockets.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravok::http {

struct BodyRead {
  std::string data;     // at most the limit asked for
  bool failed = false;  // the connection failed or timed out while reading
};

// The request body, read on demand through a byte limit; bytes past the limit stay unread.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual BodyRead read(std::size_t limit) = 0;
};

// A body already read (by the server, before the handler runs; or by a test).
class StringBody : public BodySource {
 public:
  explicit StringBody(std::string data, bool failed = false)
      : data_(std::move(data)), failed_(failed) {}
  BodyRead read(std::size_t limit) override {
    BodyRead r;
    r.data = data_.substr(0, limit);
    r.failed = failed_;
    data_.clear();
    return r;
  }

 private:
  std::string data_;
  bool failed_;
};

struct Request {
  std::string method;
  std::string target;         // as received
  std::string path;           // percent-decoded path, without the query
  std::string query;          // raw, without "?"
  std::string remoteAddress;  // "address:port" of the caller
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<BodySource> body;
  // The reply must be written by then (the server's write deadline); work that would end later
  // is not started.
  std::chrono::steady_clock::time_point replyBy = std::chrono::steady_clock::time_point::max();

  // The first value of a header, matched without regard to letter case; "" when absent.
  std::string header(std::string_view name) const;
  BodyRead readBody(std::size_t limit) { return body ? body->read(limit) : BodyRead{}; }
};

// A reply body that goes on after its head (the live weight's events): the connection sends
// each piece as a chunk as soon as the stream gives it, and ends the reply when the stream ends.
class ReplyStream {
 public:
  virtual ~ReplyStream() = default;
  // The next piece, waited for on a worker; nullopt once the stream has ended.
  virtual std::optional<std::string> next() = 0;
  // The caller went away or the server stops: a next() under way returns soon, with the end.
  // From any thread, any number of times.
  virtual void stop() = 0;
  // The reply is closed this long after its head at the latest, whatever the stream does.
  virtual std::chrono::milliseconds longest() const = 0;
};

struct Reply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::string body;
  // Set: the body is this stream's pieces instead of `body`.
  std::shared_ptr<ReplyStream> stream;
  // Set: called once a whole reply has gone out, or has failed to (the connection closed), on
  // the server's own thread, so it must not wait.
  std::function<void()> afterSent;

  // Replaces an earlier header of the same name, else appends.
  void setHeader(const std::string& name, const std::string& value);
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

using Handler = std::function<void(Request&, Reply&)>;

}  // namespace dravok::http
