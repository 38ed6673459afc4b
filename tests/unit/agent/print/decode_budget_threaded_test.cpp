#include "agent/print/decode_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "agent/print/receipt_image.h"
#include "tests/unit/agent/print/picture_files.h"

namespace dravok::print {
namespace {

using std::chrono::milliseconds;

// Until `condition` holds, or a deadline far beyond any machine's pace.
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(DecodeBudget, ThreadsTakingSharesAtOnceNeverHoldMoreThanTheBudget) {
  DecodeBudget budget(100, milliseconds(60000));
  std::atomic<std::size_t> held{0}, most{0}, taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      for (int i = 0; i < 300; ++i) {
        const std::size_t bytes = std::uniform_int_distribution<std::size_t>(1, 100)(random);
        const auto share = budget.take(bytes);
        if (!share) continue;
        const std::size_t now = held += bytes;
        for (std::size_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ++taken;
        std::this_thread::yield();  // held a moment, as a decode holds its share
        held -= bytes;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken, 8u * 300u) << "every share came in time";
  EXPECT_LE(most, 100u);
  EXPECT_GT(most, 0u);
  EXPECT_EQ(budget.waiting(), 0u);
}

// A share that would fit now still waits behind an earlier one that does not, so that a large
// picture is not passed over by a stream of small ones.
TEST(DecodeBudget, SharesAreTakenInTheOrderAsked) {
  DecodeBudget budget(100, milliseconds(60000));
  std::optional<DecodeBudget::Token> first = budget.take(80);
  ASSERT_TRUE(first);
  std::atomic<bool> largeTaken{false}, smallTaken{false};
  std::thread large([&] { largeTaken = budget.take(50).has_value(); });
  ASSERT_TRUE(eventually([&] { return budget.waiting() == 1; }));
  std::thread small([&] { smallTaken = budget.take(10).has_value(); });
  // 20 are free, but the small share queues behind the large one.
  EXPECT_TRUE(eventually([&] { return budget.waiting() == 2; }));
  first.reset();
  large.join();
  small.join();
  EXPECT_TRUE(largeTaken);
  EXPECT_TRUE(smallTaken);
}

TEST(DecodeBudget, AShareThatIsNotFreeInTimeIsRefusedAndLeavesTheLine) {
  DecodeBudget budget(100, milliseconds(20));
  EXPECT_FALSE(budget.take(101)) << "more than the whole budget";
  std::optional<DecodeBudget::Token> all = budget.take(100);
  ASSERT_TRUE(all);
  std::optional<DecodeBudget::Token> late;
  std::thread waiter([&] { late = budget.take(1); });
  waiter.join();
  EXPECT_FALSE(late);
  EXPECT_EQ(budget.waiting(), 0u);
  // A token moved on gives its share back once, when the last of it ends.
  std::optional<DecodeBudget::Token> moved(std::move(*all));
  all.reset();
  EXPECT_FALSE(budget.take(1));
  moved.reset();
  EXPECT_TRUE(budget.take(100));
}

// More large pictures at once than the budget holds: each waits its turn, the shares given back
// wake the next, and all are decoded, each held to its own share on its own thread.
TEST(DecodeBudget, PicturesDecodedAtOnceTakeTurnsWithinTheBudget) {
  const std::string picture = test::base64(test::solidPng(1024, 1024, 4, 8));
  // Room for two of these grey-and-alpha pictures at a time (4 bytes a pixel at their peak).
  DecodeBudget budget(std::size_t{9} << 20, milliseconds(60000));
  std::atomic<int> decoded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) {
        const auto dots = decodeImage(picture, 576, budget);
        if (dots && dots->width == 576) ++decoded;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(decoded, 24);
}

}  // namespace
}  // namespace dravok::print
