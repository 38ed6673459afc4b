#include "tests/unit/common/fake_failures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dravok::testing {
namespace {

// The messages of calls 1..n of `name`, "" for a call that does not fail.
std::vector<std::string> outcomes(FakeFailures& failures, const std::string& name, int n) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) {
    const auto failure = failures.record(name);
    out.push_back(failure ? failure->message : "");
  }
  return out;
}

using Messages = std::vector<std::string>;

TEST(FakeFailures, NothingFailsUnlessArmed) {
  FakeFailures failures;
  EXPECT_EQ(outcomes(failures, "WriteFile", 3), (Messages{"", "", ""}));
  EXPECT_EQ(failures.count("WriteFile"), 3);
  EXPECT_EQ(failures.count("ReadFile"), 0);
}

TEST(FakeFailures, OnlyTheArmedOccurrenceOfThatNameFails) {
  FakeFailures failures;
  failures.fail("WriteFile", 2, Error{"The pipe is being closed.", 232});
  EXPECT_EQ(outcomes(failures, "ReadFile", 3), (Messages{"", "", ""}));
  EXPECT_FALSE(failures.record("WriteFile"));
  const auto second = failures.record("WriteFile");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->message, "The pipe is being closed.");
  EXPECT_EQ(second->code, 232u);
  EXPECT_FALSE(failures.record("WriteFile"));
}

TEST(FakeFailures, ACodeAloneIsAnErrorWithoutText) {
  FakeFailures failures;
  failures.fail("OpenPrinterW", 1, 1801u);
  const auto first = failures.record("OpenPrinterW");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, "");
  EXPECT_EQ(first->code, 1801u);
}

TEST(FakeFailures, FromAnOccurrenceOnEveryCallFailsAndALaterStartTakesOver) {
  FakeFailures failures;
  failures.failFrom("read", 2, Error{"a"});
  failures.failFrom("read", 4, Error{"b"});
  failures.fail("read", 5, Error{"once"});
  EXPECT_EQ(outcomes(failures, "read", 6), (Messages{"", "a", "a", "b", "once", "b"}));
}

TEST(FakeFailures, ACopyCarriesCountsAndArmingsOnItsOwn) {
  FakeFailures original;
  original.fail("start", 2, Error{"x"});
  EXPECT_FALSE(original.record("start"));
  FakeFailures copy = original;
  EXPECT_TRUE(copy.record("start"));
  EXPECT_EQ(original.count("start"), 1) << "the copy counts apart";
  original = FakeFailures{};
  EXPECT_EQ(original.count("start"), 0);
  EXPECT_EQ(outcomes(original, "start", 2), (Messages{"", ""}));
}

TEST(FakeFailures, CallsFromManyThreadsAreEachCountedOnce) {
  FakeFailures failures;
  failures.fail("write", 1000, Error{"the thousandth"});
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int k = 0; k < 500; ++k) {
        if (failures.record("write")) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.count("write"), 2000);
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace dravok::testing
