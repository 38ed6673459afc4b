#include "common/system/unique_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scope_exit.h"

namespace dravok {
namespace {

// Handles are numbers; 0 owns nothing; every close is recorded by the traits' own log, so a
// moved handle is seen to take its closer along.
struct Closes {
  std::vector<std::string> log;
};
struct RecordingTraits {
  using Handle = int;
  static Handle invalid() noexcept { return 0; }
  void close(Handle h) const noexcept { closes->log.push_back(name + std::to_string(h)); }
  Closes* closes = nullptr;
  std::string name;
};
using Recorded = UniqueHandle<RecordingTraits>;

TEST(UniqueHandle, ClosesItsHandleOnceWhateverHappensToIt) {
  Closes closes;
  {
    Recorded a(1, {&closes, "a"});
    Recorded empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_TRUE(a.valid());
    Recorded b(std::move(a));  // the handle and its closer move together
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), 1);
    b.reset(2);  // closes 1
    Recorded c(3, {&closes, "c"});
    c = std::move(b);  // closes 3 with c's closer, then holds 2 with b's
    EXPECT_EQ(c.get(), 2);
    Recorded d(4, {&closes, "d"});
    EXPECT_EQ(d.release(), 4);  // given up: never closed
    Recorded e(5, {&closes, "e"});
    *e.receive() = 6;  // closes 5 before taking the new one
  }
  EXPECT_EQ(closes.log, (std::vector<std::string>{"a1", "c3", "e5", "e6", "a2"}));
}

TEST(UniqueHandle, SelfMoveKeepsTheHandle) {
  Closes closes;
  {
    Recorded a(7, {&closes, "a"});
    Recorded& alias = a;
    a = std::move(alias);
    EXPECT_EQ(a.get(), 7);
    EXPECT_TRUE(closes.log.empty());
  }
  EXPECT_EQ(closes.log, std::vector<std::string>{"a7"});
}

TEST(ScopeExit, RunsAtTheEndOfTheScopeInReverseOrderUnlessReleased) {
  std::vector<int> ran;
  {
    const ScopeExit first([&] { ran.push_back(1); });
    ScopeExit skipped([&] { ran.push_back(2); });
    const ScopeExit last([&] { ran.push_back(3); });
    skipped.release();
  }
  EXPECT_EQ(ran, (std::vector<int>{3, 1}));
}

}  // namespace
}  // namespace dravok
