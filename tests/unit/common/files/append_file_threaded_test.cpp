#include "common/files/append_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "tests/unit/common/temp_folder.h"

namespace dravok {
namespace {

class AppendFileTest : public ::testing::Test {
 protected:
  std::string read() const { return folder_.read("nimbrel.log"); }

  TempFolder folder_;
  const std::string path_ = folder_.file("nimbrel.log");
};

TEST_F(AppendFileTest, CreatesTheFileAndAppendsAfterWhatIsThere) {
  ASSERT_TRUE(appendToFile(path_, "first\n").ok());
  auto file = AppendFile::open(path_);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file->append("second\n").ok());
  ASSERT_TRUE(appendToFile(path_, "third\n").ok());
  ASSERT_TRUE(file->append("fourth\n").ok());
  EXPECT_EQ(read(), "first\nsecond\nthird\nfourth\n");
  EXPECT_FALSE(AppendFile::open(folder_.file("missing/x.log")).ok());
}

// Two writers with handles of their own, as two processes logging to one file: no line may
// overwrite another.
TEST_F(AppendFileTest, ConcurrentWritersNeverOverwriteEachOther) {
  constexpr int kLines = 2000;
  std::vector<std::thread> writers;
  for (const char tag : {'a', 'b'}) {
    writers.emplace_back([&, tag] {
      auto file = AppendFile::open(path_);
      ASSERT_TRUE(file.ok());
      const std::string line = std::string(1, tag) + std::string(98, tag) + "\n";
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(file->append(line).ok());
    });
  }
  for (auto& w : writers) w.join();

  std::istringstream in(read());
  int a = 0, b = 0;
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.size(), 99u) << line;
    ASSERT_TRUE(line == std::string(99, 'a') || line == std::string(99, 'b')) << line;
    (line[0] == 'a' ? a : b)++;
  }
  EXPECT_EQ(a, kLines);
  EXPECT_EQ(b, kLines);
}

}  // namespace
}  // namespace dravok
