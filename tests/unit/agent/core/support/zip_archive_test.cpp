#include "agent/core/support/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dravok::core::support {
namespace {

std::uint32_t u32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// The archive's structure as a reader finds it: the end record, and the central directory's
// names at the place the end record gives (the e2e suite's `unzip -t` reads it whole).
TEST(ZipArchive, EntriesAreWrittenWithACentralDirectoryThatFindsThem) {
  const std::string big(300'000, 'x');
  auto zip = zipArchive({{"nimbrel.log", "satır 1\nsatır 2\n", 2027, 1, 3, 21, 5, 9},
                         {"verifone-log/20270103.log", big},
                         {"boş.txt", ""}});
  ASSERT_TRUE(zip) << zip.error().message;
  ASSERT_GE(zip->size(), 22u);
  EXPECT_EQ(zip->substr(0, 4), "PK\x03\x04");
  const std::size_t end = zip->size() - 22;
  ASSERT_EQ(zip->substr(end, 4), "PK\x05\x06");
  const std::uint32_t dirSize = u32(*zip, end + 12), dirAt = u32(*zip, end + 16);
  ASSERT_EQ(dirAt + dirSize, end);
  const std::string dir = zip->substr(dirAt, dirSize);
  EXPECT_EQ(dir.substr(0, 4), "PK\x01\x02");
  for (const char* name : {"nimbrel.log", "verifone-log/20270103.log", "boş.txt"}) {
    EXPECT_NE(dir.find(name), std::string::npos) << name;
  }
  EXPECT_LT(zip->size(), 10'000u) << "deflated";
}

}  // namespace
}  // namespace dravok::core::support
