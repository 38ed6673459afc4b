#include "agent/install/uninstall_entry.h"

#include <gtest/gtest.h>

#include "common/system/win_error.h"
#include "common/version.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::install {
namespace {

using testing::FakeRegistry;

const std::string kDir = "C:\\Users\\Gülşen\\AppData\\Local\\Talvoren\\Nimbrel";
const std::string kExe = kDir + "\\talvoren-nimbrel.exe";

// The entry Windows' list of installed apps reads: each text as REG_SZ with its NUL, the two
// flags as REG_DWORD 1, and the key closed once written.
TEST(UninstallEntry, HoldsWhatTheAppsListShowsAndRuns) {
  FakeRegistry reg;
  ASSERT_TRUE(writeUninstallEntry(reg, kExe, kDir).ok());
  const std::pair<const char*, std::string> texts[] = {
      {"DisplayName", "Talvoren Nimbrel"},
      {"DisplayVersion", kVersion},
      {"Publisher", "Talvoren"},
      {"DisplayIcon", kExe + ",0"},
      {"InstallLocation", kDir},
      {"UninstallString", "\"" + kExe + "\" --durdur --kaldir"},
  };
  for (const auto& [name, text] : texts) {
    EXPECT_EQ(reg.text(name, kUninstallKey), text) << name;
    EXPECT_EQ(reg.types[std::string(kUninstallKey) + "\\" + name], kRegSz) << name;
  }
  for (const char* flag : {"NoModify", "NoRepair"}) {
    EXPECT_EQ(reg.keys[kUninstallKey][flag], (std::vector<std::uint8_t>{1, 0, 0, 0})) << flag;
    EXPECT_EQ(reg.types[std::string(kUninstallKey) + "\\" + flag], kRegDword) << flag;
  }
  EXPECT_EQ(reg.keys[kUninstallKey].size(), 8u);
  EXPECT_EQ(reg.calls.front(), "RegCreateKeyExW(HKCU, " + std::string(kUninstallKey) + ")");
  EXPECT_EQ(reg.calls.back(), "RegCloseKey(TalvorenNimbrel)");
  EXPECT_TRUE(reg.keys[kRunKey].empty()) << "the logon start is another entry";

  removeUninstallEntry(reg);
  EXPECT_EQ(reg.keys.count(kUninstallKey), 0u);
  EXPECT_EQ(reg.calls.back(), "RegDeleteKeyW(HKCU, " + std::string(kUninstallKey) + ")");
  removeUninstallEntry(reg);  // a missing entry is no error
}

TEST(UninstallEntry, ErrorsCarryTheSystemTextAndTheKeyIsClosedOnceOpened) {
  {
    FakeRegistry reg;
    reg.failures.failFrom("RegCreateKeyExW", 1, 5u);
    const Status s = writeUninstallEntry(reg, kExe, kDir);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "kayıt defteri açılamadı (" + winErrorText(5) + ")");
    EXPECT_EQ(reg.calls.size(), 1u) << "nothing to close";
  }
  {
    FakeRegistry reg;
    reg.failures.failFrom("RegSetValueExW", 3, 1021u);
    const Status s = writeUninstallEntry(reg, kExe, kDir);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "uygulama kaydı yazılamadı (" + winErrorText(1021) + ")");
    EXPECT_EQ(reg.calls.back(), "RegCloseKey(TalvorenNimbrel)");
    EXPECT_EQ(reg.keys[kUninstallKey].size(), 2u) << "nothing written after the failure";
  }
}

}  // namespace
}  // namespace dravok::install
