#include "agent/core/logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// The log stays open: a reader holding the file sees each line as it is written, and once no
// reader holds it, the file may be moved aside (an uninstall, a technician keeping the old log),
// the lines then going on into it.
TEST(Logger, AReaderHoldingTheFileSeesEachLineAndTheFileMayBeMovedAside) {
  const TempFolder folder;
  ASSERT_TRUE(logToFile(folder.file("nimbrel.log")));
  {
    std::ifstream reader(folder / "nimbrel.log", std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    logLine("birinci");
    std::string line;
    ASSERT_TRUE(std::getline(reader, line));
    EXPECT_TRUE(line.ends_with(" birinci")) << line;
    logLine("ikinci");
    reader.clear();
    ASSERT_TRUE(std::getline(reader, line));
    EXPECT_TRUE(line.ends_with(" ikinci")) << line;
  }
  std::error_code ec;
  std::filesystem::rename(folder / "nimbrel.log", folder / "nimbrel.eski", ec);
  ASSERT_FALSE(ec) << ec.message();
  logLine("üçüncü");
  const std::string moved = folder.read("nimbrel.eski");
  EXPECT_NE(moved.find(" ikinci\n"), std::string::npos) << moved;
  EXPECT_TRUE(moved.ends_with(" üçüncü\n")) << moved;
  EXPECT_FALSE(std::filesystem::exists(folder / "nimbrel.log"));
}

}  // namespace
}  // namespace dravok::core
