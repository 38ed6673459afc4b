// Starting programs through the real CreateProcessW, with the system's cmd.exe as the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "agent/instance/processes.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/text/utf.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::instance {
namespace {

std::string systemFolder() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return fromWide(std::wstring_view(buf, n));
}

TEST(SystemProcesses, SystemToolIsWaitedForAndGetsItsArgumentsWhole) {
  install::testing::TempDir tmp;
  const std::string dir = tmp.sub("iki kelime");
  ASSERT_TRUE(systemProcesses().runSystemTool("cmd", {"/c", "mkdir", dir}).ok());
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(dir))) << "made before the run returned";
  EXPECT_FALSE(systemProcesses().runSystemTool("no-such-tool-here", {}).ok());
}

TEST(SystemProcesses, StartDoesNotWaitAndReportsAMissingProgram) {
  install::testing::TempDir tmp;
  const std::string dir = tmp.sub("started");
  ASSERT_TRUE(systemProcesses().start(systemFolder() + "\\cmd.exe", {"/c", "mkdir", dir}).ok());
  for (int i = 0; i < 600 && !std::filesystem::exists(fsPath(dir)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(dir)));

  const Status missing = systemProcesses().start(tmp.sub("yok.exe"), {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace dravok::instance
