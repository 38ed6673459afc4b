// Every fuzz target's work runs on a thread with the stack a Windows thread of ours gets (2 MiB,
// the executable's default), not on the 8 MiB of a Linux main thread, and so does every thread
// that work starts (the HTTP workers): a recursion that would overflow on Windows fails here.
// Each target defines fuzzOne; this file is libFuzzer's entry point for all of them.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

int fuzzOne(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kWindowsStack = 2u << 20;

// One long-lived thread takes each input in turn, so no thread is made per input.
class StackThread {
 public:
  StackThread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kWindowsStack);
    // Threads started by the work (worker pools) get the same stack.
    if (pthread_setattr_default_np(&attr) != 0) {
      std::fprintf(stderr, "cannot set the default thread stack\n");
      std::abort();
    }
    if (pthread_create(&thread_, &attr, &StackThread::loop, this) != 0) {
      std::fprintf(stderr, "cannot start the fuzzing thread\n");
      std::abort();
    }
    pthread_attr_destroy(&attr);
  }

  void run(const std::uint8_t* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    data_ = data;
    size_ = size;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

 private:
  static void* loop(void* self) {
    auto& me = *static_cast<StackThread*>(self);
    std::unique_lock lock(me.mutex_);
    for (;;) {
      me.changed_.wait(lock, [&] { return me.pending_; });
      fuzzOne(me.data_, me.size_);
      me.pending_ = false;
      me.changed_.notify_all();
    }
    return nullptr;
  }

  pthread_t thread_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool pending_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static StackThread* thread = new StackThread;
  thread->run(data, size);
  return 0;
}
