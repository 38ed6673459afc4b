#include "agent/http/serving/worker_pool.h"

namespace dravok::http::serving {

WorkerPool::WorkerPool(std::size_t most, std::size_t kept, std::chrono::milliseconds idleEnd)
    : most_(most), kept_(std::min(kept, most)), idleEnd_(idleEnd) {}

WorkerPool::~WorkerPool() {
  join();
}

std::size_t WorkerPool::threads() {
  std::lock_guard lock(mutex_);
  return running_.size();
}

void WorkerPool::enqueue(std::unique_ptr<Task> task) {
  std::lock_guard lock(mutex_);
  if (joining_) return;
  reapLocked();
  queue_.push_back(std::move(task));
  if (idle_ >= queue_.size() || running_.size() >= most_) {
    wake_.notify_one();
    return;
  }
  // No idle worker for it: one more. Its list place is its own until it ends.
  running_.emplace_back();
  const auto self = std::prev(running_.end());
  *self = std::thread([this, self] { work(self); });
}

void WorkerPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (joining_) return;
      ++idle_;
      const bool woken =
          wake_.wait_for(lock, idleEnd_, [&] { return !queue_.empty() || joining_; });
      --idle_;
      if (!woken && running_.size() > kept_) {
        // Idle for a while beyond the few kept: this worker ends; the next post joins it.
        ended_.splice(ended_.end(), running_, self);
        return;
      }
      continue;
    }
    std::unique_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    // A handler's failure is caught where it runs; nothing may end a worker.
    try {
      task->run();
    } catch (...) {
    }
    task.reset();
    lock.lock();
  }
}

void WorkerPool::reapLocked() {
  for (auto& t : ended_) {
    if (t.joinable()) t.join();
  }
  ended_.clear();
}

void WorkerPool::join() {
  std::list<std::thread> all;
  {
    std::lock_guard lock(mutex_);
    joining_ = true;
    wake_.notify_all();
  }
  // Workers finish the queue and end; none is started any more, so the lists only shrink.
  for (;;) {
    std::thread next;
    {
      std::lock_guard lock(mutex_);
      if (!ended_.empty()) {
        next = std::move(ended_.front());
        ended_.pop_front();
      } else if (!running_.empty()) {
        next = std::move(running_.front());
        running_.pop_front();
      } else {
        return;
      }
    }
    if (next.joinable()) next.join();
  }
}

}  // namespace dravok::http::serving
