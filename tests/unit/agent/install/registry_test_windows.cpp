// The start-at-logon entry through the real registry calls. The user's own entry, if there is
// one, is put back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "agent/install/registry.h"
#include "agent/install/run_entry.h"
#include "agent/install/uninstall_entry.h"
#include "common/text/utf.h"

namespace dravok::install {
namespace {

// Type and raw bytes are kept as they were read, so an entry of another type than REG_SZ can be
// put back unchanged.
struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

std::optional<StoredValue> readRunValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, toWide(kRunKey).c_str(), 0, KEY_READ, &key) != 0) {
    return std::nullopt;
  }
  StoredValue v;
  DWORD size = 0;
  const std::wstring name = toWide(kRunValue);
  // The first query has no buffer and only yields the size in bytes; the second reads the data.
  // Either failing gives nullopt, the same as a missing entry.
  LSTATUS s = RegQueryValueExW(key, name.c_str(), nullptr, &v.type, nullptr, &size);
  if (s == 0) {
    v.data.resize(size);
    s = RegQueryValueExW(key, name.c_str(), nullptr, &v.type, v.data.data(), &size);
  }
  RegCloseKey(key);
  if (s != 0) return std::nullopt;
  return v;
}

// Create it before the first write of a test, since the constructor takes the snapshot. The
// destructor also runs when an ASSERT leaves the test early: it deletes the test's entry, then
// writes the saved one back if there was one.
class KeepUsersEntry {
 public:
  KeepUsersEntry() : saved_(readRunValue()) {}
  ~KeepUsersEntry() {
    (void)setRun(systemRegistry(), "");
    if (!saved_) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, toWide(kRunKey).c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) == 0) {
      RegSetValueExW(key, toWide(kRunValue).c_str(), 0, saved_->type, saved_->data.data(),
                     static_cast<DWORD>(saved_->data.size()));
      RegCloseKey(key);
    }
  }

 private:
  std::optional<StoredValue> saved_;
};

TEST(SystemRegistry, RunEntryIsWrittenAsRegSzWithItsNulAndDeletedAgain) {
  KeepUsersEntry keep;
  const std::string command =
      "\"C:\\Users\\Gülşen\\AppData\\Local\\Talvoren\\Nimbrel\\"
      "talvoren-nimbrel.exe\" --sessiz";
  ASSERT_TRUE(setRun(systemRegistry(), command).ok());
  const auto stored = readRunValue();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  const std::wstring wide = toWide(command);
  // Points into wide, which therefore has to be a named variable. The size + 1 takes in the
  // terminating NUL: a two-character text would be stored as 6 bytes.
  const auto* bytes = reinterpret_cast<const BYTE*>(wide.c_str());
  EXPECT_EQ(stored->data, std::vector<BYTE>(bytes, bytes + (wide.size() + 1) * sizeof(wchar_t)));

  ASSERT_TRUE(setRun(systemRegistry(), "").ok());
  EXPECT_FALSE(readRunValue().has_value());
  EXPECT_TRUE(setRun(systemRegistry(), "").ok()) << "a missing entry is no error";
}

// Gives nullopt for a missing value, one that is not REG_SZ, or one too long for the buffer. The
// size passed is in bytes, 2048 here, and RegGetValueW ensures the terminating NUL that the
// returned string relies on.
std::optional<std::wstring> uninstallText(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, toWide(kUninstallKey).c_str(), name, RRF_RT_ANY, &type,
                   buffer, &size) != 0 ||
      type != REG_SZ) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

bool uninstallKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, toWide(kUninstallKey).c_str(), 0, KEY_READ, &key) != 0) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

TEST(SystemRegistry, TheAppsListEntryIsWrittenAndDeletedWholeWithoutAdministratorRights) {
  // The test deletes the whole key and nothing saves it first, as KeepUsersEntry covers only the
  // logon entry, so a real install must be left alone.
  if (uninstallKeyExists()) GTEST_SKIP() << "this user has the agent installed";
  const std::string dir = "C:\\Users\\Gülşen\\AppData\\Local\\Talvoren\\Nimbrel";
  const std::string exe = dir + "\\talvoren-nimbrel.exe";
  ASSERT_TRUE(writeUninstallEntry(systemRegistry(), exe, dir).ok());
  // EXPECT from here on, so that a wrong value still reaches the removal below.
  EXPECT_EQ(uninstallText(L"DisplayName"), L"Talvoren Nimbrel");
  EXPECT_EQ(uninstallText(L"InstallLocation"), toWide(dir));
  EXPECT_EQ(uninstallText(L"UninstallString"), toWide("\"" + exe + "\" --durdur --kaldir"));
  // Starts at 0 so that the 1 can only come from the registry; a value that is not a DWORD makes
  // the call itself fail.
  DWORD flag = 0;
  DWORD size = sizeof flag;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, toWide(kUninstallKey).c_str(), L"NoRepair",
                         RRF_RT_REG_DWORD, nullptr, &flag, &size),
            0);
  EXPECT_EQ(flag, 1u);

  removeUninstallEntry(systemRegistry());
  EXPECT_FALSE(uninstallKeyExists());
}

}  // namespace
}  // namespace dravok::install
