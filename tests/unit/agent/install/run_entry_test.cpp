#include "agent/install/run_entry.h"

#include <gtest/gtest.h>

#include "common/system/win_error.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::install {
namespace {

using testing::FakeRegistry;
using Calls = std::vector<std::string>;

const std::string kCreate =
    "RegCreateKeyExW(HKCU, Software\\Microsoft\\Windows\\CurrentVersion\\Run)";

TEST(RunCommand, QuotedPathThenSilentSwitch) {
  EXPECT_EQ(
      runCommand("C:\\Users\\kasiyer\\AppData\\Local\\Talvoren\\Nimbrel\\talvoren-nimbrel.exe"),
      "\"C:\\Users\\kasiyer\\AppData\\Local\\Talvoren\\Nimbrel\\talvoren-nimbrel.exe\" "
      "--sessiz");
}

TEST(SetRun, StoresUtf16WithItsNulAndCountsTheNulInTheSize) {
  FakeRegistry reg;
  // "ş" is one UTF-16 unit over two UTF-8 bytes: the size follows the UTF-16 form.
  const std::string command = "\"C:\\Ş\\a.exe\" --sessiz";
  ASSERT_TRUE(setRun(reg, command).ok());
  const std::vector<std::uint8_t> expected = {
      '"', 0, 'C', 0, ':', 0, '\\', 0, 0x5E, 0x01, '\\', 0, 'a', 0, '.', 0, 'e', 0, 'x', 0, 'e', 0,
      '"', 0, ' ', 0, '-', 0, '-',  0, 's',  0,    'e',  0, 's', 0, 's', 0, 'i', 0, 'z', 0, 0,   0};
  EXPECT_EQ(reg.values()["TalvorenNimbrel"], expected);
  EXPECT_EQ(reg.calls,
            (Calls{kCreate, "RegSetValueExW(key, TalvorenNimbrel, 1, 44)", "RegCloseKey(key)"}));
}

TEST(SetRun, EmptyCommandDeletesTheEntryAndAMissingOneIsNoError) {
  FakeRegistry reg;
  ASSERT_TRUE(setRun(reg, "\"x.exe\" --sessiz").ok());
  reg.calls.clear();
  // The first round deletes the value. In the second the fake answers 2, file not found, which
  // setRun must treat as success.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(setRun(reg, "").ok()) << round;
    EXPECT_FALSE(reg.text("TalvorenNimbrel").has_value());
    EXPECT_EQ(reg.calls,
              (Calls{kCreate, "RegDeleteValueW(key, TalvorenNimbrel)", "RegCloseKey(key)"}));
    reg.calls.clear();
  }
}

TEST(SetRun, ErrorsCarryTheSystemTextAndTheKeyIsClosedOnceOpened) {
  constexpr std::uint32_t kDenied = 5;
  {
    FakeRegistry reg;
    reg.failures.failFrom("RegCreateKeyExW", 1, kDenied);
    const Status s = setRun(reg, "\"x.exe\" --sessiz");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "kayıt defteri açılamadı (" + winErrorText(kDenied) + ")");
    EXPECT_EQ(reg.calls, Calls{kCreate}) << "nothing to close";
  }
  {
    FakeRegistry reg;
    reg.failures.failFrom("RegSetValueExW", 1, kDenied);
    const Status s = setRun(reg, "\"x.exe\" --sessiz");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "açılışta başlatma ayarlanamadı (" + winErrorText(kDenied) + ")");
    // Once the key is open it has to be closed on the error path too, or the handle would leak.
    EXPECT_EQ(reg.calls.back(), "RegCloseKey(key)");
  }
}

}  // namespace
}  // namespace dravok::install
