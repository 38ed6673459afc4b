#include "common/files/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/unit/common/temp_folder.h"

namespace dravok {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
 protected:
  std::string read() const { return folder_.read("kopru.log"); }

  TempFolder folder_;
  const std::string path_ = folder_.file("kopru.log");
};

// What another writer adds or cuts meanwhile is where the next line goes after, and what the
// size counts.
TEST_F(LogFileTest, EachLineGoesAtTheEndAsTheFileIsThen) {
  folder_.write("kopru.log", "before\n");
  auto log = LogFile::open(path_);
  ASSERT_TRUE(log.ok()) << log.error().message;
  ASSERT_TRUE(log->append("one\n").ok());
  std::ofstream(folder_ / "kopru.log", std::ios::binary | std::ios::app) << "other\n";
  ASSERT_TRUE(log->append("two\n").ok());
  EXPECT_EQ(read(), "before\none\nother\ntwo\n");
  ASSERT_TRUE(log->size().ok());
  EXPECT_EQ(*log->size(), read().size());

  folder_.write("kopru.log", "cut\n");
  ASSERT_TRUE(log->append("three\n").ok());
  EXPECT_EQ(read(), "cut\nthree\n");
  EXPECT_FALSE(LogFile::open(folder_.file("missing/x.log")).ok());
}

// A reader holding the log open (a technician's viewer, a support tool) keeps seeing each new
// line, and does not keep the log from starting afresh.
TEST_F(LogFileTest, AReaderHoldingTheFileOpenSeesEachLineAndTheFileStartAfresh) {
  auto log = LogFile::open(path_);
  ASSERT_TRUE(log.ok()) << log.error().message;
  ASSERT_TRUE(log->append("first\n").ok());
  std::ifstream reader(folder_ / "kopru.log", std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  std::string line;
  ASSERT_TRUE(std::getline(reader, line));
  EXPECT_EQ(line, "first");

  ASSERT_TRUE(log->append("second\n").ok());
  reader.clear();
  ASSERT_TRUE(std::getline(reader, line));
  EXPECT_EQ(line, "second");

  ASSERT_TRUE(log->empty().ok());
  ASSERT_TRUE(log->append("afresh\n").ok());
  EXPECT_EQ(read(), "afresh\n");
  reader.clear();
  reader.seekg(0);
  ASSERT_TRUE(std::getline(reader, line));
  EXPECT_EQ(line, "afresh");
}

// The file open for the log may be moved or deleted meanwhile (an uninstall, a technician
// keeping an old log aside); the lines then go on into the file the log holds.
TEST_F(LogFileTest, TheFileMayBeMovedWhileTheLogHoldsIt) {
  auto log = LogFile::open(path_);
  ASSERT_TRUE(log.ok()) << log.error().message;
  ASSERT_TRUE(log->append("first\n").ok());
  std::error_code ec;
  fs::rename(folder_ / "kopru.log", folder_ / "kopru.old", ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(log->append("second\n").ok());
  EXPECT_EQ(folder_.read("kopru.old"), "first\nsecond\n");
  EXPECT_FALSE(fs::exists(folder_ / "kopru.log"));
}

}  // namespace
}  // namespace dravok
