#include "bridge-program/session/periodic_timer.h"

namespace dravok::kopru {

PeriodicTimer::PeriodicTimer(std::chrono::milliseconds period, std::function<void()> task)
    : period_(period), task_(std::move(task)), thread_([this] { loop(); }) {}

PeriodicTimer::~PeriodicTimer() {
  stop();
}

void PeriodicTimer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PeriodicTimer::loop() {
  auto next = std::chrono::steady_clock::now() + period_;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    lock.unlock();
    task_();
    lock.lock();
    next += period_;
    // After a long task, the next tick is a whole period away rather than at once.
    const auto now = std::chrono::steady_clock::now();
    if (next <= now) next = now + period_;
  }
}

}  // namespace dravok::kopru
