#include "bridge-program/program/bridge_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "common/files/platform.h"

namespace dravok::kopru {
namespace {

namespace fs = std::filesystem;

class BridgeLogFile : public ::testing::Test {
 protected:
  BridgeLogFile()
      : folder_(fs::temp_directory_path() /
                ("kopru-log-" + std::to_string(std::random_device{}())) / "Nimbrel") {}
  ~BridgeLogFile() override { fs::remove_all(folder_.parent_path()); }

  std::string read() const {
    std::ifstream f(folder_ / "kopru.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void fill(std::uintmax_t bytes) {
    fs::create_directories(folder_);
    std::ofstream f(folder_ / "kopru.log", std::ios::binary);
    f << std::string(bytes, 'x');
  }

  fs::path folder_;
};

TEST_F(BridgeLogFile, CreatesTheFolderAndAppendsUtf8Lines) {
  BridgeLog log(utf8Path(folder_));
  log.write("sonuç: paid Açık fiş yok.");
  log.write("ikinci");
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} sonuç: paid Açık fiş yok\.\r\n)"
                        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ikinci\r\n)");
  EXPECT_TRUE(std::regex_match(read(), line)) << read();
}

// A request's action or a product name carrying a line break must not pass for an entry of its
// own: the log is what a support call reads to tell what the register was asked to do.
TEST_F(BridgeLogFile, RequestTextCannotStartALineOfItsOwn) {
  BridgeLog log(utf8Path(folder_));
  log.write("istek: test\r\n2026-01-01 00:00:00.000 sahte\x1b[2J");
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"
                        R"(istek: test\\r\\n2026-01-01 00:00:00\.000 sahte\\x1b\[2J\r\n)");
  EXPECT_TRUE(std::regex_match(read(), line)) << read();
}

TEST_F(BridgeLogFile, StartsAfreshOnlyPastTheLimit) {
  BridgeLog log(utf8Path(folder_));
  fill(kLogLimitBytes);
  log.write("a");
  EXPECT_EQ(kLogLimitBytes + 27, fs::file_size(folder_ / "kopru.log")) << "kept at the limit";

  fill(kLogLimitBytes + 1);
  log.write("b");
  EXPECT_EQ(27u, fs::file_size(folder_ / "kopru.log"));
  EXPECT_EQ('b', read()[24]);
}

// A technician's viewer or a support tool holding the log open for reading sees each entry as
// it is written, and does not keep the log from starting afresh past its limit.
TEST_F(BridgeLogFile, AReaderHoldingTheLogOpenSeesEachEntryAndTheRestart) {
  fill(kLogLimitBytes + 1);
  std::ifstream reader(folder_ / "kopru.log", std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  BridgeLog log(utf8Path(folder_));
  log.write("b");
  EXPECT_EQ(27u, fs::file_size(folder_ / "kopru.log")) << "started afresh";
  log.write("c");
  std::string line;
  ASSERT_TRUE(std::getline(reader, line));
  ASSERT_EQ(line.size(), 26u) << line.substr(0, 80);
  EXPECT_EQ('b', line[24]);
  reader.clear();
  ASSERT_TRUE(std::getline(reader, line));
  ASSERT_EQ(line.size(), 26u) << line.substr(0, 80);
  EXPECT_EQ('c', line[24]);
  EXPECT_EQ(54u, fs::file_size(folder_ / "kopru.log"));
}

TEST_F(BridgeLogFile, FailureIsIgnored) {
  // A file where the folder should be: nothing can be written, and nothing is thrown.
  fs::create_directories(folder_.parent_path());
  std::ofstream(folder_) << "x";
  BridgeLog log(utf8Path(folder_));
  EXPECT_NO_THROW(log.write("kaybolur"));
}

}  // namespace
}  // namespace dravok::kopru
