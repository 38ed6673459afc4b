// Two requests of one key at once: the second waits for the first and answers its reply, and the
// receipt prints once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/unit/agent/print/keyed/keyed_routes.h"
#include "tests/unit/common/eventually.h"

namespace dravok::print::keyed {
namespace {

using dravok::testing::eventually;
using testing::KeyedRoutes;

TEST(KeyedPrints, ARepeatThatComesWhileTheFirstPrintsWaitsForItsReply) {
  KeyedRoutes till;
  std::mutex mutex;
  std::condition_variable changed;
  bool printing = false, letGo = false;
  till.kitchen.state.duringReceipt = [&] {
    std::unique_lock lock(mutex);
    printing = true;
    changed.notify_all();
    changed.wait(lock, [&] { return letGo; });
  };
  const std::string job = R"({"printer":"Mutfak","lines":[{"t":"Lahmacun"}]})";
  http::Reply first, second;
  std::thread one([&] { first = till.call("/print", job, {"mutfak-1"}); });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return printing;
  }));
  std::thread two([&] { second = till.call("/print", job, {"mutfak-1"}); });
  // The repeat is waiting, not printing: the printer has one connection.
  ASSERT_TRUE(eventually([&] { return till.kitchen.connections() == 1; }));
  {
    std::lock_guard lock(mutex);
    letGo = true;
  }
  changed.notify_all();
  one.join();
  two.join();
  EXPECT_EQ(first.body, "{\"ok\":true}\n");
  EXPECT_EQ(second.body, "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(till.kitchen.connections(), 1);
  EXPECT_EQ(till.kitchen.received().find("Lahmacun"), till.kitchen.received().rfind("Lahmacun"));
}

}  // namespace
}  // namespace dravok::print::keyed
