// The switch's files and started copies through the real calls, with Windows' rules for a
// running program's file: it may be renamed, but neither replaced nor removed while it runs.
#include <windows.h>

#include <gtest/gtest.h>

#include "agent/update/switch_files.h"
#include "common/files/whole_file.h"
#include "common/text/utf.h"
#include "tests/unit/common/eventually.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;

std::string systemProgram(const char* name) {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return fromWide(std::wstring_view(buf, n)) + "\\" + name;
}

TEST(SwitchFilesOnWindows, ARunningProgramsFileIsRenamedButNeverReplacedNorRemoved) {
  testing::ScratchDir dir;
  SwitchFiles& files = systemSwitchFiles();
  const std::string installed = dir.sub("talvoren-nimbrel.exe");
  const std::string next = dir.sub("talvoren-nimbrel.exe.yeni");
  const std::string aside = dir.sub("talvoren-nimbrel.exe.eski");
  auto program = readWholeFile(systemProgram("cmd.exe"));
  ASSERT_TRUE(program) << program.error().message;
  ASSERT_TRUE(files.writeDurably(installed, *program));
  ASSERT_TRUE(files.writeDurably(next, "yeni"));

  auto running = systemCopyStarter().start(installed, {"/c", "ping", "-n", "120", "127.0.0.1"});
  ASSERT_TRUE(running) << running.error().message;
  EXPECT_FALSE((*running)->ended());
  EXPECT_FALSE(files.remove(installed));
  EXPECT_FALSE(files.renameOver(next, installed));
  EXPECT_EQ(readWholeFile(installed).value(), *program) << "left whole";
  // Renamed while it runs, its name is free for the new file.
  ASSERT_TRUE(files.renameOver(installed, aside));
  ASSERT_TRUE(files.renameOver(next, installed));
  EXPECT_EQ(readWholeFile(installed).value(), "yeni");
  EXPECT_FALSE(files.exists(next));

  (*running)->kill();
  EXPECT_TRUE((*running)->ended());
  EXPECT_TRUE(dravok::testing::eventually([&] { return files.remove(aside).ok(); }, 10s));
  EXPECT_FALSE(files.exists(aside));
}

TEST(SwitchFilesOnWindows, ACopyThatEndsByItselfIsSeenToHaveEnded) {
  auto started = systemCopyStarter().start(systemProgram("cmd.exe"), {"/c", "exit", "3"});
  ASSERT_TRUE(started) << started.error().message;
  EXPECT_TRUE(dravok::testing::eventually([&] { return (*started)->ended(); }, 30s));
  testing::ScratchDir dir;
  const auto missing = systemCopyStarter().start(dir.sub("yok.exe"), {"--sessiz"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace dravok::update
