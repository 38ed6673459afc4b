#pragma once
// A lock that can be waited for until a time point, as std::timed_mutex, built from a mutex and a
// condition variable: ThreadSanitizer does not follow the timed lock of std::timed_mutex on this
// system (it reports its unlock as an unlock of an unlocked mutex), and the bridge supervisor's and
// the direct printers' turns are exactly what its runs must watch.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dravok {

class TurnLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    freed_.wait(guard, [this] { return !taken_; });
    taken_ = true;
  }

  bool try_lock() {
    std::lock_guard guard(mutex_);
    if (taken_) return false;
    taken_ = true;
    return true;
  }

  template <class Clock, class Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& until) {
    std::unique_lock guard(mutex_);
    if (!freed_.wait_until(guard, until, [this] { return !taken_; })) return false;
    taken_ = true;
    return true;
  }

  void unlock() {
    {
      std::lock_guard guard(mutex_);
      taken_ = false;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool taken_ = false;
};

}  // namespace dravok
