// The start-at-logon entry through the real registry calls. The user's own entry, if there is
// one, is put back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "agent/install/registry.h"
#include "agent/install/run_entry.h"
#include "common/text/utf.h"

namespace dravok::install {
namespace {

// Type and raw bytes are kept as they are, so an entry of any type can be written back unchanged.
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
  // The first query passes no buffer and only learns the size in bytes; the second one reads into
  // a buffer of that size. A missing value fails the first query, and the function then gives
  // nullopt, as it does for a missing key.
  LSTATUS s = RegQueryValueExW(key, name.c_str(), nullptr, &v.type, nullptr, &size);
  if (s == 0) {
    v.data.resize(size);
    s = RegQueryValueExW(key, name.c_str(), nullptr, &v.type, v.data.data(), &size);
  }
  RegCloseKey(key);
  if (s != 0) return std::nullopt;
  return v;
}

// Reads the user's entry when built and puts it back when destroyed. It must be declared before
// the first setRun of a test; its destructor also runs when an ASSERT leaves the test early.
class KeepUsersEntry {
 public:
  KeepUsersEntry() : saved_(readRunValue()) {}
  ~KeepUsersEntry() {
    (void)setRun(systemRegistry(), "");
    // The test's own entry is already deleted at this point, so a user who had none ends with
    // none.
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
  // The registry stores the size in bytes, so the expected data is every UTF-16 unit plus the
  // closing NUL, times two.
  const std::wstring wide = toWide(command);
  const auto* bytes = reinterpret_cast<const BYTE*>(wide.c_str());
  EXPECT_EQ(stored->data, std::vector<BYTE>(bytes, bytes + (wide.size() + 1) * sizeof(wchar_t)));

  ASSERT_TRUE(setRun(systemRegistry(), "").ok());
  EXPECT_FALSE(readRunValue().has_value());
  EXPECT_TRUE(setRun(systemRegistry(), "").ok()) << "a missing entry is no error";
}

}  // namespace
}  // namespace dravok::install
