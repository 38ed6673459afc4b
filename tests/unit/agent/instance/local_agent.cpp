#include "tests/unit/agent/instance/local_agent.h"

#include <future>

namespace dravok::instance::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

class LocalAgent::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(LocalAgent& owner, tcp::socket socket) : owner_(owner), socket_(std::move(socket)) {}

  void start() {
    auto self = shared_from_this();
    bhttp::async_read(socket_, buffer_, request_, [self](beast::error_code ec, std::size_t) {
      if (!ec) self->answer();
    });
  }
  void close() {
    beast::error_code ec;
    socket_.close(ec);
  }

 private:
  void answer() {
    Seen seen;
    seen.method = std::string(request_.method_string());
    seen.target = std::string(request_.target());
    seen.contentType = std::string(request_[bhttp::field::content_type]);
    seen.body = request_.body();
    seen.hasOrigin = request_.find(bhttp::field::origin) != request_.end();
    {
      std::lock_guard lock(owner_.mutex_);
      owner_.seen_.push_back(seen);
    }
    const Answer a = owner_.responder_(seen);
    if (a.freePort) owner_.closeListener();
    if (a.closeAtOnce) return close();
    if (!a.raw) return;  // held open until the stand-in stops
    reply_ = *a.raw;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(reply_), [self](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      // The caller closes first, so no lingering connection of ours keeps the port.
      self->socket_.shutdown(tcp::socket::shutdown_send, ec);
      self->drain();
    });
  }
  void drain() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(scratch_), [self](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  LocalAgent& owner_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  bhttp::request<bhttp::string_body> request_;
  std::string reply_;
  char scratch_[512];
};

LocalAgent::LocalAgent(Responder responder) : responder_(std::move(responder)) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol());
#ifndef _WIN32
  // As the agent's own listener: its connections, lingering after it closed, do not keep the
  // port from a new listener.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
#endif
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  accept();
  thread_ = std::thread([this] { ioc_.run(); });
}

LocalAgent::~LocalAgent() {
  asio::post(ioc_, [this] {
    closeListener();
    for (auto& s : sessions_) s->close();
    sessions_.clear();
  });
  thread_.join();
}

void LocalAgent::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    auto session = std::make_shared<Session>(*this, std::move(socket));
    sessions_.push_back(session);
    session->start();
    accept();
  });
}

void LocalAgent::closeListener() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void LocalAgent::freePort() {
  std::promise<void> done;
  asio::post(ioc_, [&] {
    closeListener();
    done.set_value();
  });
  done.get_future().wait();
}

std::vector<LocalAgent::Seen> LocalAgent::seen() {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::string LocalAgent::jsonReply(const std::string& body, unsigned status) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

unsigned short unusedPort() {
  asio::io_context ioc;
  tcp::acceptor a(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

}  // namespace dravok::instance::testing
