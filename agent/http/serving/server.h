#pragma once
// The HTTP/1.1 server: a few I/O threads carry every connection with asynchronous reads and
// writes, and handlers run on a bounded pool of workers, so a handler that waits on a device
// (a terminal sale of minutes) holds up no other connection. Each request has a read deadline
// (headers, body and keep-alive idle time) and a write deadline from the end of the headers to
// the end of the reply.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agent/http/message.h"
#include "agent/http/route.h"
#include "common/result.h"

namespace dravok::http::serving {

struct ServerTimeouts {
  std::chrono::milliseconds read{20000};
  std::chrono::milliseconds write{200000};
};

// Connections served at once; one more is answered 503 and closed. A browser opens a handful
// per site: this only stops a program that opens thousands.
inline constexpr std::size_t kMaxConnections = 1000;

// A body that may be longer than this is a large one. Decoding such a body takes tens of times
// its size (a megabyte of receipt lines is some 40 MB of JSON values and lines), so only a few
// are served at once; beyond them the request is answered 503 before its body is read.
inline constexpr std::size_t kLargeBody = 64 << 10;
inline constexpr std::size_t kMaxLargeBodies = 4;

// Workers of the handlers: at most this many at once, this many kept while idle, and those
// beyond them ended after this long without work.
inline constexpr std::size_t kMostWorkers = 32;
inline constexpr std::size_t kKeptWorkers = 2;
inline constexpr std::chrono::seconds kWorkerIdleEnd{30};

// Replies that stay open (ReplyStream) at once; one more is answered 503.
inline constexpr std::size_t kMaxStreams = 4;

struct ServeOptions {
  ServerTimeouts timeouts;
  std::size_t maxConnections = kMaxConnections;
  std::size_t maxStreams = kMaxStreams;
  // Requests with a large body (kLargeBody) served at once.
  std::size_t maxLargeBodies = kMaxLargeBodies;
  // Where a failure that escaped a connection's step on an I/O thread is told; that thread
  // carries on.
  std::function<void(std::string_view)> log;
  // Told on the I/O thread of every answer to a request whose head was read (a refusal, a
  // preflight and a redirect too): its decoded path, its status and the time from its head to
  // its answer (a stream's, to its head). Must not wait.
  std::function<void(const std::string& path, unsigned status,
                     std::chrono::steady_clock::duration took)>
      onAnswer;
};

class Server {
 public:
  // Binds the listener exclusively: a second process cannot bind while this one listens.
  static Result<std::unique_ptr<Server>> bind(const std::string& host, unsigned short port);
  ~Server();

  unsigned short port() const;
  // Serves until stopped or until accepting fails for good; returns why, once every
  // connection has ended and every thread of the server is joined. `phase` decides on each
  // request's head: an answer at once, or the route whose handler gets it, with as much of its
  // body as the route reads (read before a worker takes it, so a slow sender holds no worker;
  // bytes past it are never read).
  Error serve(HeadPhase phase, ServeOptions options = {});
  // Closes the listener and every connection, from any thread.
  void stop();

 private:
  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dravok::http::serving
