// The switch's files and started copies through the POSIX calls of the native build.
#include <gtest/gtest.h>

#include "agent/update/switch_files.h"
#include "common/files/whole_file.h"
#include "tests/unit/common/eventually.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;

TEST(SwitchFilesOnPosix, FilesAreReplacedWholeAndCopiesWatchedAndEnded) {
  testing::ScratchDir dir;
  SwitchFiles& files = systemSwitchFiles();
  const std::string a = dir.sub("talvoren-nimbrel.exe");
  const std::string b = dir.sub("talvoren-nimbrel.exe.yeni");
  ASSERT_TRUE(files.writeDurably(a, "eski"));
  ASSERT_TRUE(files.writeDurably(b, "yeni"));
  ASSERT_TRUE(files.renameOver(b, a));
  EXPECT_EQ(files.read(a).value(), "yeni");
  EXPECT_FALSE(files.exists(b));
  EXPECT_FALSE(files.renameOver(b, a)) << "nothing to rename";
  ASSERT_TRUE(files.remove(a));
  ASSERT_TRUE(files.remove(a)) << "gone already is no error";

  auto ends = systemCopyStarter().start("/bin/sh", {"-c", "exit 3"});
  ASSERT_TRUE(ends) << ends.error().message;
  EXPECT_TRUE(dravok::testing::eventually([&] { return (*ends)->ended(); }, 30s));
  auto stays = systemCopyStarter().start("/bin/sh", {"-c", "sleep 120"});
  ASSERT_TRUE(stays) << stays.error().message;
  EXPECT_FALSE((*stays)->ended());
  (*stays)->kill();
  EXPECT_TRUE((*stays)->ended());
  EXPECT_FALSE(systemCopyStarter().start(dir.sub("yok"), {}));
}

}  // namespace
}  // namespace dravok::update
