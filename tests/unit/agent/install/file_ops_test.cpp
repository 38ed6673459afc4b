#include "agent/install/file_ops.h"

#include <gtest/gtest.h>

#include "common/files/app_dir.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::install {
namespace {

using dravok::testing::programBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(CopyFile, CreatesTheFolderAndReplacesTheDestinationWholeThroughATemporaryFile) {
  TempDir tmp;
  const std::string source = tmp.sub("indirilen.exe");
  const std::string dest =
      joinPath(joinPath(tmp.sub("Talvoren"), "Nimbrel"), "talvoren-nimbrel.exe");
  writeFile(source, programBytes());
  ASSERT_TRUE(copyFile(source, dest).ok());
  EXPECT_EQ(readFile(dest), programBytes());
  EXPECT_FALSE(readFile(dest + ".yeni").has_value()) << "the temporary file became the copy";

  writeFile(source, "new");
  ASSERT_TRUE(copyFile(source, dest).ok());
  EXPECT_EQ(readFile(dest), "new");
}

TEST(CopyFile, LeftoverTemporaryFileIsTruncatedNotAnObstacle) {
  TempDir tmp;
  const std::string source = tmp.sub("a.exe");
  const std::string dest = tmp.sub("b.exe");
  writeFile(source, "short");
  writeFile(dest + ".yeni", std::string(100000, 'x'));
  ASSERT_TRUE(copyFile(source, dest).ok());
  EXPECT_EQ(readFile(dest), "short");
}

TEST(CopyFile, FailuresNeverLeaveAPartialDestination) {
  TempDir tmp;
  const std::string dest = tmp.sub("talvoren-nimbrel.exe");
  writeFile(dest, "old agent");
  // A missing source: the old copy stays, and no temporary file is made.
  const Status missing = copyFile(tmp.sub("yok.exe"), dest);
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().message.empty());
  EXPECT_EQ(readFile(dest), "old agent");
  EXPECT_FALSE(std::filesystem::exists(fsPath(dest + ".yeni")));

  // A destination that cannot be replaced (a folder with content): the copy fails there, the
  // folder is untouched, and the complete new bytes wait in the temporary file.
  const std::string blocked = tmp.sub("blocked.exe");
  writeFile(joinPath(blocked, "inside"), "x");
  writeFile(tmp.sub("new.exe"), "new agent");
  const Status s = copyFile(tmp.sub("new.exe"), blocked);
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(s.error().message.empty());
  EXPECT_EQ(readFile(joinPath(blocked, "inside")), "x");
  EXPECT_EQ(readFile(blocked + ".yeni"), "new agent");
}

}  // namespace
}  // namespace dravok::install
