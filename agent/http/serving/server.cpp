#include "agent/http/serving/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core/error.hpp>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "agent/http/serving/connection.h"
#include "agent/http/serving/keep_from_children.h"

namespace dravok::http::serving {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Threads that carry the sockets. Handlers never run on them but the quick ones, so one keeps
// up with many connections; measured on two cores, a second only added lock traffic between the
// two (about a quarter fewer "/ping" replies per second and twice the p99).
constexpr int kIoThreads = 1;
// Handlers that may wait at once (a print, a scale read, a terminal call). Requests beyond
// them queue; their number is bounded by the connection cap.

}  // namespace

struct Server::Impl {
  asio::io_context ioc{kIoThreads};
  // Accepting, its back-off and stopping take turns on one strand.
  asio::strand<asio::io_context::executor_type> strand = asio::make_strand(ioc);
  tcp::acceptor acceptor{strand};
  asio::steady_timer backoffTimer{strand};
  std::chrono::milliseconds backoff{0};
  ConnectionHub* hub = nullptr;  // while serving
  std::optional<std::string> failure;

  void accept() {
    acceptor.async_accept(
        asio::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket socket) {
          if (ec) {
            if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted ||
                !acceptor.is_open()) {
              if (!failure) failure = ec.message();
              shutDown();
              return;
            }
            // Running out of descriptors or a connection reset before accept passes; try again.
            backoff = backoff.count() == 0 ? std::chrono::milliseconds(5)
                                           : std::min(backoff * 2, std::chrono::milliseconds(1000));
            backoffTimer.expires_after(backoff);
            backoffTimer.async_wait([this](boost::system::error_code waited) {
              if (!waited) accept();
            });
            return;
          }
          backoff = std::chrono::milliseconds(0);
          keepFromChildren(socket.native_handle());
          hub->start(std::move(socket));
          accept();
        });
  }

  // On the I/O threads: no new connection, and every open one closed.
  void shutDown() {
    boost::system::error_code ec;
    acceptor.close(ec);
    backoffTimer.cancel();
    if (hub) hub->closeAll();
  }
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

Result<std::unique_ptr<Server>> Server::bind(const std::string& host, unsigned short port) {
  auto impl = std::make_unique<Impl>();
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return Error{ec.message()};
  const tcp::endpoint endpoint(address, port);
  impl->acceptor.open(endpoint.protocol(), ec);
  if (ec) return Error{ec.message()};
  keepFromChildren(impl->acceptor.native_handle());
#ifndef _WIN32
  // On Linux this never lets two listeners share the port, but lets a restarted agent bind past
  // connections in TIME_WAIT. On Windows the same option would let a second process bind the
  // port, so there the default bind stands (and no SO_EXCLUSIVEADDRUSE either, which would block
  // a new agent while a connection accepted by the old one lingers).
  impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
  impl->acceptor.bind(endpoint, ec);
  if (ec) return Error{ec.message()};
  impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Error{ec.message()};
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

unsigned short Server::port() const {
  boost::system::error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

Error Server::serve(HeadPhase phase, ServeOptions options) {
  ConnectionHub hub(std::move(phase), std::move(options), kMostWorkers);
  Impl& impl = *impl_;
  asio::post(impl.strand, [&impl, &hub] {
    impl.hub = &hub;
    impl.accept();
  });
  // A failing step of one connection ends that connection, never an I/O thread.
  const auto log = hub.options().log;
  auto run = [&impl, &log] {
    for (;;) {
      try {
        impl.ioc.run();
        return;
      } catch (const std::exception& e) {
        if (log) log(std::string("sunucu adımında beklenmeyen hata: ") + e.what());
      } catch (...) {
        if (log) log("sunucu adımında beklenmeyen hata");
      }
    }
  };
  std::vector<std::thread> others;
  for (int i = 1; i < kIoThreads; ++i) others.emplace_back(run);
  run();
  for (auto& t : others) t.join();
  hub.joinWorkers();
  impl.hub = nullptr;
  return Error{impl.failure.value_or("sunucu durduruldu")};
}

void Server::stop() {
  asio::post(impl_->strand, [impl = impl_.get()] {
    if (!impl->failure) impl->failure = "sunucu durduruldu";
    impl->shutDown();
  });
}

}  // namespace dravok::http::serving
