#pragma once
// A connection's phase of writing one whole reply: the response and its serializer, and the
// place of a large body held until the reply is out. After it, the connection reads the next
// request of a kept-alive connection, or closes.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "agent/http/message.h"
#include "agent/http/serving/connection_parts.h"
#include "common/slots.h"

namespace dravok::http::serving::detail {

template <class Connection>
class WholeReply : public std::enable_shared_from_this<WholeReply<Connection>> {
 public:
  // What the reply goes with: the request's HTTP version, whether it asked for the head alone,
  // whether the connection stays open after it, and the large body's place it frees.
  struct Terms {
    unsigned version = 11;
    bool headOnly = false;
    bool keepAlive = false;
    std::optional<Slots::Token> largeBody;
  };

  // The reply as Beast writes it; nothing when it cannot be built, and then nothing has been
  // sent.
  static std::shared_ptr<WholeReply> make(Reply reply, Terms terms) {
    try {
      auto made = std::shared_ptr<WholeReply>(new WholeReply(std::move(terms)));
      made->afterSent_ = std::move(reply.afterSent);
      auto& response = made->response_;
      response.result(static_cast<bhttp::status>(reply.status));
      response.version(made->terms_.version);
      for (const auto& [name, value] : reply.headers) response.insert(name, value);
      const bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
      if (!noBody) {
        const std::size_t length = reply.body.size();
        if (!made->terms_.headOnly) response.body() = std::move(reply.body);
        response.content_length(length);
      }
      response.keep_alive(made->terms_.keepAlive);
      made->serializer_.emplace(response);
      return made;
    } catch (...) {
      return nullptr;
    }
  }

  // Written, failed or never sent: the reply's afterSent is told.
  ~WholeReply() {
    if (afterSent_) afterSent_();
  }
  WholeReply(const WholeReply&) = delete;
  WholeReply& operator=(const WholeReply&) = delete;

  // Writes it on the connection, which must hold it as its phase meanwhile.
  void start(Connection& connection) {
    auto written = [self = connection.self(), me = this->shared_from_this()](
                       boost::beast::error_code ec, std::size_t) {
      if (!self->holds(me)) return;  // closed meanwhile
      if (ec || !me->terms_.keepAlive || self->watchdog().fired()) return self->close();
      self->readHead();
    };
    if (terms_.headOnly) {
      serializer_->split(true);
      bhttp::async_write_header(connection.stream(), *serializer_, std::move(written));
    } else {
      bhttp::async_write(connection.stream(), *serializer_, std::move(written));
    }
  }

 private:
  explicit WholeReply(Terms terms) : terms_(std::move(terms)) {}

  std::function<void()> afterSent_;
  Terms terms_;
  bhttp::response<bhttp::string_body> response_;
  std::optional<bhttp::serializer<false, bhttp::string_body>> serializer_;
};

}  // namespace dravok::http::serving::detail
