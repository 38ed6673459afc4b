#include "agent/core/logger.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "tests/unit/common/temp_folder.h"

namespace dravok::core {
namespace {

TEST(Logger, ConcurrentLinesNeverInterleaveAndAreAppended) {
  const TempFolder folder;
  folder.write("nimbrel.log", "earlier line\n");
  ASSERT_TRUE(logToFile(folder.file("nimbrel.log")));

  const std::string payload(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) logLine("t" + std::to_string(t) + " " + payload);
    });
  }
  for (auto& th : threads) th.join();

  std::istringstream in(folder.read("nimbrel.log"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "earlier line");
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    ASSERT_EQ(line.size(), 20u + 3u + payload.size()) << line;
    EXPECT_EQ(line.substr(line.size() - payload.size()), payload);
  }
  EXPECT_EQ(count, 8 * 200);
}

}  // namespace
}  // namespace dravok::core
