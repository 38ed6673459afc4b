// The real winspool.drv: resolved on first use by several threads at once, and a missing queue
// failing at OpenPrinterW with the system's text.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "agent/print/link/printers.h"

namespace dravok::print::link {
namespace {

TEST(WinSpooler, FirstUseFromManyThreads) {
  auto spooler = makeSystemSpooler();
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { ok[i] = listPrinters(*spooler).ok(); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ok[i], 1) << i;
}

TEST(WinSpooler, MissingQueueFailsAtOpen) {
  const auto st = rawPrint(systemSpooler(), "Böyle bir kuyruk yok", "Talvoren fiş", "x");
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().message.starts_with("yazıcı açılamadı (")) << st.error().message;
  EXPECT_NE(st.error().code, 0u);
  EXPECT_EQ(st.error().message.find("winapi error #"), std::string::npos) << st.error().message;
}

}  // namespace
}  // namespace dravok::print::link
