#include "agent/main/serving_loop.h"

#include <chrono>

namespace dravok {

ServingLoop::ServingLoop(std::unique_ptr<http::serving::Server> server, std::string host,
                         unsigned short port, Clock& clock)
    : server_(std::move(server)), host_(std::move(host)), port_(port), clock_(clock) {}

Error ServingLoop::run(const http::HeadPhase& front, const http::serving::ServeOptions& options) {
  for (;;) {
    Error failure = server_->serve(front, options);
    std::unique_lock lock(mutex_);
    if (state_ != State::pausing) {
      state_ = State::ended;
      changed_.notify_all();
      return failure;
    }
    server_.reset();  // the listener closed: the port is free
    state_ = State::paused;
    changed_.notify_all();
    changed_.wait(lock, [&] { return state_ == State::resuming; });
    // The port comes free a moment after the copy that held it has ended.
    const auto until = clock_.now() + std::chrono::seconds(30);
    for (;;) {
      auto bound = http::serving::Server::bind(host_, port_);
      if (bound) {
        server_ = std::move(*bound);
        break;
      }
      if (clock_.now() >= until) {
        state_ = State::ended;
        changed_.notify_all();
        return Error{"port yeniden alınamadı: " + bound.error().message};
      }
      lock.unlock();
      clock_.sleep(std::chrono::milliseconds(200));
      lock.lock();
    }
    state_ = State::serving;
    changed_.notify_all();
  }
}

void ServingLoop::pause() {
  std::unique_lock lock(mutex_);
  if (state_ != State::serving) return;
  state_ = State::pausing;
  server_->stop();
  changed_.wait(lock, [&] { return state_ == State::paused || state_ == State::ended; });
}

bool ServingLoop::resume() {
  std::unique_lock lock(mutex_);
  if (state_ != State::paused) return state_ == State::serving;
  state_ = State::resuming;
  changed_.notify_all();
  changed_.wait(lock, [&] { return state_ == State::serving || state_ == State::ended; });
  return state_ == State::serving;
}

void ServingLoop::end() {
  std::lock_guard lock(mutex_);
  if (state_ == State::serving) server_->stop();
}

}  // namespace dravok
