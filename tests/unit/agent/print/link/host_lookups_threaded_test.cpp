// Printer host names looked up off the request path: a lookup that hangs (the router's DNS gone
// with the internet) holds no job or listing past its own limit, and the last good addresses
// serve while a fresh lookup runs or after it fails.
#include "agent/print/link/host_lookups.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "tests/unit/common/eventually.h"

namespace dravok::print::link {
namespace {

using dravok::testing::eventually;
using namespace std::chrono_literals;

// A resolver the test answers by hand; shared with the lookup threads, which may outlive a test
// that fails.
struct HandResolver {
  std::mutex mutex;
  std::condition_variable answered;
  int asked = 0;
  int waiting = 0;
  std::optional<Result<std::vector<std::string>>> answer;

  Result<std::vector<std::string>> lookup(const std::string&) {
    std::unique_lock lock(mutex);
    ++asked;
    ++waiting;
    answered.wait(lock, [&] { return answer.has_value(); });
    --waiting;
    auto given = std::move(*answer);
    answer.reset();
    return given;
  }
  void give(Result<std::vector<std::string>> a) {
    std::lock_guard lock(mutex);
    answer = std::move(a);
    answered.notify_all();
  }
  int waitingNow() {
    std::lock_guard lock(mutex);
    return waiting;
  }
  int askedNow() {
    std::lock_guard lock(mutex);
    return asked;
  }
};

TEST(HostLookups, AHangingLookupHoldsNoCallerPastItsLimitAndTheLastGoodAddressServes) {
  auto resolver = std::make_shared<HandResolver>();
  HostLookups lookups([resolver](const std::string& host) { return resolver->lookup(host); },
                      /*fresh=*/0s);

  // Nothing known and the lookup hangs: the call ends at its limit, the lookup still hanging.
  const auto none = lookups.addressesOf("mutfak.local", 50ms);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "adres zamanında bulunamadı");
  EXPECT_EQ(resolver->waitingNow(), 1);
  // A second call does not start a second lookup of the same name.
  EXPECT_FALSE(lookups.addressesOf("MUTFAK.local", 10ms));
  EXPECT_EQ(resolver->askedNow(), 1);

  resolver->give(std::vector<std::string>{"192.168.1.50"});
  EXPECT_TRUE(eventually([&] {
    const auto found = lookups.addressesOf("mutfak.local", 0ms);
    return found && *found == std::vector<std::string>{"192.168.1.50"};
  }));

  // Stale now (fresh is 0 s): the last good address is the answer at once, and a fresh lookup
  // starts and hangs.
  const auto last = lookups.addressesOf("mutfak.local", 0ms);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, std::vector<std::string>{"192.168.1.50"});
  EXPECT_TRUE(eventually([&] { return resolver->waitingNow() == 1; }));
  EXPECT_EQ(resolver->askedNow(), 2);

  // The fresh lookup fails: the last good address stays.
  resolver->give(Error{"Name or service not known"});
  EXPECT_TRUE(eventually([&] { return resolver->waitingNow() == 0; }));
  const auto kept = lookups.addressesOf("mutfak.local", 0ms);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, std::vector<std::string>{"192.168.1.50"});
  resolver->give(Error{"done"});  // the lookup this call started
  EXPECT_TRUE(eventually([&] { return resolver->waitingNow() == 0; }));
}

TEST(HostLookups, AnAddressIsNoName) {
  HostLookups lookups([](const std::string&) -> Result<std::vector<std::string>> {
    ADD_FAILURE() << "an IPv4 address was looked up";
    return Error{"no"};
  });
  const auto found = lookups.addressesOf("192.168.1.50", 0ms);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::vector<std::string>{"192.168.1.50"});
}

}  // namespace
}  // namespace dravok::print::link
