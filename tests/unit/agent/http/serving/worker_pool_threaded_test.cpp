// The handlers' workers: started under load up to the cap, queued beyond it, ended when idle
// beyond the few kept, and every posted task run before join() returns.
#include "agent/http/serving/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "tests/unit/common/eventually.h"

namespace dravok::http::serving {
namespace {

using namespace std::chrono_literals;
using dravok::testing::eventually;

// Tasks that wait until released, counting how many run at once.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++inside_;
    most_ = std::max(most_, inside_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --inside_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (a real ten seconds at most) until `n` tasks are inside.
  bool waitInside(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return inside_ >= n; });
  }
  int most() {
    std::lock_guard lock(mutex_);
    return most_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0, most_ = 0;
  bool open_ = false;
};

// The gates are declared before the pools: a pool joins its workers before what they use goes.
TEST(WorkerPool, GrowsUnderLoadUpToItsCapAndQueuesTheRest) {
  Gate gate;
  std::atomic<int> done = 0;
  WorkerPool pool(/*most=*/4, /*kept=*/1, /*idleEnd=*/10s);
  EXPECT_EQ(pool.threads(), 0u) << "no worker before the first task";
  for (int i = 0; i < 7; ++i) {
    pool.post([&] {
      gate.pass();
      ++done;
    });
  }
  ASSERT_TRUE(gate.waitInside(4));
  EXPECT_EQ(pool.threads(), 4u);
  gate.open();
  ASSERT_TRUE(eventually([&] { return done == 7; }));
  EXPECT_EQ(gate.most(), 4) << "never more at once than the cap";
  EXPECT_EQ(pool.threads(), 4u) << "idle workers stay until their idle time is up";
}

TEST(WorkerPool, IdleWorkersBeyondTheKeptOnesEnd) {
  Gate gate, again;
  WorkerPool pool(/*most=*/8, /*kept=*/2, /*idleEnd=*/20ms);
  for (int i = 0; i < 6; ++i) pool.post([&] { gate.pass(); });
  ASSERT_TRUE(gate.waitInside(6));
  gate.open();
  ASSERT_TRUE(eventually([&] { return pool.threads() == 2; })) << pool.threads();
  // The kept ones still serve, and a burst starts more again.
  for (int i = 0; i < 5; ++i) pool.post([&] { again.pass(); });
  ASSERT_TRUE(again.waitInside(5));
  EXPECT_EQ(pool.threads(), 5u);
  again.open();
}

TEST(WorkerPool, JoinRunsEveryPostedTaskAndLaterPostsAreDropped) {
  std::atomic<int> ran = 0;
  auto owned = std::make_unique<int>(7);  // a task that owns what it holds
  {
    WorkerPool pool(/*most=*/2, /*kept=*/0, /*idleEnd=*/1ms);
    for (int i = 0; i < 50; ++i) {
      pool.post([&ran] {
        std::this_thread::sleep_for(100us);
        ++ran;
      });
    }
    pool.post([&ran, p = std::move(owned)] { ran += *p; });
    pool.join();
    EXPECT_EQ(ran, 57);
    EXPECT_EQ(pool.threads(), 0u);
    pool.post([&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 57);
}

}  // namespace
}  // namespace dravok::http::serving
