#pragma once
// The workers that run handlers. A handler may hold its worker for long: a register call waits
// up to 175 s (and those queued behind it wait for their turn on a worker), a live weight holds
// one for the whole watch, a scale read for its window, a print for the spooler or the network
// printer. Request bodies are read before a worker takes the request, so a slow client holds
// none. Idle, the pool keeps a few workers (each costs about a MiB under Wine); under load it
// starts more, up to its cap, and lets those beyond the few end after a while without work.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace dravok::http::serving {

class WorkerPool {
 public:
  WorkerPool(std::size_t most, std::size_t kept, std::chrono::milliseconds idleEnd);
  ~WorkerPool();  // join()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `task` on an idle worker, a new one while fewer than `most` run, else when one is
  // free. After join() it is dropped unrun.
  template <class F>
  void post(F&& task) {
    enqueue(std::make_unique<Held<std::decay_t<F>>>(std::forward<F>(task)));
  }
  // Runs what was posted, then ends every worker and waits for them.
  void join();
  // Workers running now, busy or idle.
  std::size_t threads();

 private:
  struct Task {
    virtual ~Task() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Held final : Task {
    explicit Held(F f) : f(std::move(f)) {}
    void run() override { f(); }
    F f;
  };

  void enqueue(std::unique_ptr<Task> task);
  void work(std::list<std::thread>::iterator self);
  // Joins the workers that have ended by themselves; with the lock held.
  void reapLocked();

  const std::size_t most_, kept_;
  const std::chrono::milliseconds idleEnd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Task>> queue_;
  std::list<std::thread> running_;
  std::list<std::thread> ended_;  // ended by themselves, not joined yet
  std::size_t idle_ = 0;
  bool joining_ = false;
};

}  // namespace dravok::http::serving
