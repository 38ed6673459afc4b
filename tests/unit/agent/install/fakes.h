#pragma once
// Recording fakes of the install seams: each keeps the calls it received, in order, and fails
// the calls a test arms in its `failures`, named as each fake says.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/install/notifier.h"
#include "agent/install/registry.h"
#include "agent/install/run_entry.h"
#include "agent/instance/instance_control.h"
#include "agent/instance/processes.h"
#include "agent/window/shell.h"
#include "common/files/platform.h"
#include "common/text/utf.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/fake_failures.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::install::testing {

using dravok::testing::FakeClock;
using dravok::testing::FakeFailures;

struct ProcessCall {
  std::string kind;  // "start" or "tool"
  std::string program;
  std::vector<std::string> args;
  bool operator==(const ProcessCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ProcessCall& c) {
  os << c.kind << " " << c.program;
  for (const auto& a : c.args) os << " [" << a << "]";
  return os;
}

// Failures are named by the call's kind: "start" or "tool".
class FakeProcesses : public instance::Processes {
 public:
  Status start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({"start", program, args});
    if (onStart) onStart();
    if (auto failure = failures.record("start")) return *failure;
    return {};
  }
  Status runSystemTool(const std::string& tool, const std::vector<std::string>& args) override {
    calls.push_back({"tool", tool, args});
    if (onTool) onTool(static_cast<int>(calls.size()));
    if (auto failure = failures.record("tool")) return *failure;
    return {};
  }
  std::uint32_t currentProcessId() override { return pid; }

  std::vector<ProcessCall> calls;
  FakeFailures failures;
  std::function<void()> onStart;  // runs when a program is started, before the answer
  std::uint32_t pid = 4242;
  std::function<void(int count)> onTool;
};

// Holds the values it was given under each key, so a test can look at the entries as the
// registry would. Failures are named by the function ("RegCreateKeyExW", "RegSetValueExW",
// "RegDeleteValueW", "RegCloseKey", "RegDeleteKeyW") and answer the armed code. The Run key's
// handle is named "key" in the calls, any other key's by its last part.
class FakeRegistry : public Registry {
 public:
  using Values = std::map<std::string, std::vector<std::uint8_t>>;

  long createCurrentUserKey(const std::string& subKey, RegistryKey* key) override {
    if (auto code = record("RegCreateKeyExW", "RegCreateKeyExW(HKCU, " + subKey + ")")) {
      return *code;
    }
    auto found = std::find(opened_.begin(), opened_.end(), subKey);
    if (found == opened_.end()) found = opened_.insert(opened_.end(), subKey);
    *key = reinterpret_cast<RegistryKey>(kKeyBase + (found - opened_.begin()));
    keys[subKey];  // created, with no values yet
    return 0;
  }
  long setValue(RegistryKey key, const std::string& name, std::uint32_t type,
                const std::uint8_t* data, std::uint32_t size) override {
    if (auto code = record("RegSetValueExW", "RegSetValueExW(" + keyName(key) + ", " + name + ", " +
                                                 std::to_string(type) + ", " +
                                                 std::to_string(size) + ")")) {
      return *code;
    }
    keys[subKeyOf(key)][name] = std::vector<std::uint8_t>(data, data + size);
    types[subKeyOf(key) + "\\" + name] = type;
    return 0;
  }
  long deleteValue(RegistryKey key, const std::string& name) override {
    if (auto code =
            record("RegDeleteValueW", "RegDeleteValueW(" + keyName(key) + ", " + name + ")")) {
      return *code;
    }
    if (keys[subKeyOf(key)].erase(name) == 0) return 2;  // ERROR_FILE_NOT_FOUND
    return 0;
  }
  long closeKey(RegistryKey key) override {
    if (auto code = record("RegCloseKey", "RegCloseKey(" + keyName(key) + ")")) return *code;
    return 0;
  }
  long deleteCurrentUserKey(const std::string& subKey) override {
    if (auto code = record("RegDeleteKeyW", "RegDeleteKeyW(HKCU, " + subKey + ")")) return *code;
    if (keys.erase(subKey) == 0) return 2;  // ERROR_FILE_NOT_FOUND
    return 0;
  }

  // A REG_SZ value read back as UTF-8 text, without its NUL; nullopt when absent.
  std::optional<std::string> text(const std::string& name,
                                  const std::string& subKey = kRunKey) const {
    const auto key = keys.find(subKey);
    if (key == keys.end()) return std::nullopt;
    auto it = key->second.find(name);
    if (it == key->second.end()) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < it->second.size(); i += 2) {
      units.push_back(static_cast<char16_t>(it->second[i] | (it->second[i + 1] << 8)));
    }
    if (!units.empty() && units.back() == u'\0') units.pop_back();
    return utf16ToUtf8(units);
  }
  // The Run key's values.
  Values& values() { return keys[kRunKey]; }

  std::vector<std::string> calls;
  std::map<std::string, Values> keys;
  std::map<std::string, std::uint32_t> types;  // "subkey\\name" to the value's type
  FakeFailures failures;

 private:
  static constexpr std::uintptr_t kKeyBase = 0x1234;
  std::string subKeyOf(RegistryKey key) const {
    const auto index = reinterpret_cast<std::uintptr_t>(key) - kKeyBase;
    return index < opened_.size() ? opened_[index] : std::string("bad key");
  }
  std::string keyName(RegistryKey key) const {
    const std::string subKey = subKeyOf(key);
    if (subKey == kRunKey) return "key";
    return subKey.substr(subKey.rfind('\\') + 1);
  }
  // Adds the call to `calls`; the armed code when this call of `function` fails.
  std::optional<long> record(const std::string& function, std::string call) {
    calls.push_back(std::move(call));
    auto failure = failures.record(function);
    if (!failure) return std::nullopt;
    return static_cast<long>(failure->code);
  }
  std::vector<std::string> opened_;
};

// Known folders from a table; a saved shortcut becomes a small real file holding its
// properties, so removing it can be checked on disk. Failures: "SHGetKnownFolderPath(Desktop)",
// "SHGetKnownFolderPath(Programs)" and "CoInitializeEx" answer the armed code as their HRESULT;
// a shortcut fails at making its link object (linkCreation) or at saving it (linkSave).
class FakeShell : public window::Shell {
 public:
  struct Folder {
    std::int32_t hr = 0;  // a success code (S_OK, S_FALSE); a failing one is armed in failures
    std::u16string text;
    bool returnsText = true;  // whether a buffer comes back at all, whatever the result
  };

  std::int32_t getKnownFolderPath(window::KnownFolder folder, char16_t** path) override {
    const std::string call = "SHGetKnownFolderPath(" + name(folder) + ")";
    record(call);
    const auto failure = failures.record(call);
    const Folder& f = folders[folder];
    *path = nullptr;
    if (f.returnsText) {
      buffers.push_back(std::make_unique<std::u16string>(f.text));
      *path = buffers.back()->data();
    }
    return failure ? static_cast<std::int32_t>(failure->code) : f.hr;
  }
  void freeTaskMemory(void* memory) override {
    for (const auto& b : buffers) {
      if (b->data() == memory) freed.push_back(memory);
    }
    record("CoTaskMemFree");
  }
  void openWithShell(const std::string& file) override {
    record("ShellExecuteW(open, " + file + ")");
  }
  std::int32_t coInitialize() override {
    record("CoInitializeEx");
    if (auto failure = failures.record("CoInitializeEx")) {
      return static_cast<std::int32_t>(failure->code);
    }
    return coInitResult;
  }
  void coUninitialize() override { record("CoUninitialize"); }
  window::ShortcutOutcome saveShortcut(const std::string& path,
                                       const window::ShortcutProperties& p) override {
    record("saveShortcut(" + path + ")");
    saved.push_back(p);
    // As the real one: no save is tried without a link object.
    if (failures.record(linkCreation(path))) return window::ShortcutOutcome::notCreated;
    if (failures.record(linkSave(path))) return window::ShortcutOutcome::notSaved;
    std::ofstream(fsPath(path), std::ios::binary) << p.target << "\n" << p.arguments << "\n";
    return window::ShortcutOutcome::saved;
  }

  // The failure names of the shortcut at `path`.
  static std::string linkCreation(const std::string& path) {
    return "CoCreateInstance(ShellLink) for " + path;
  }
  static std::string linkSave(const std::string& path) {
    return "IPersistFile::Save(" + path + ")";
  }

  // Whether every call came from one thread, and which.
  std::vector<std::thread::id> comThreads() const { return comThreads_; }

  std::map<window::KnownFolder, Folder> folders;
  std::int32_t coInitResult = 0;  // a success code: S_OK, or S_FALSE (already initialised)
  std::vector<std::string> calls;
  FakeFailures failures;
  std::vector<window::ShortcutProperties> saved;
  std::vector<void*> freed;
  std::vector<std::unique_ptr<std::u16string>> buffers;

  static std::string name(window::KnownFolder f) {
    return f == window::KnownFolder::desktop ? "Desktop" : "Programs";
  }

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    if (call.starts_with("Co") && call != "CoTaskMemFree") {
      comThreads_.push_back(std::this_thread::get_id());
    }
    if (call.starts_with("saveShortcut")) comThreads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> comThreads_;
};

struct Box {
  std::string title;
  std::string text;
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.title << "] " << b.text;
}

class FakeNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& text) override {
    boxes.push_back({title, text});
  }
  std::vector<Box> boxes;
};

class FakeRunningAgent : public instance::RunningAgent {
 public:
  std::string runningVersion() override {
    calls.push_back("runningVersion");
    return version;
  }
  // An armed failure of "stopRunning" is an agent that stays.
  bool stopRunning() override {
    calls.push_back("stopRunning");
    return !failures.record("stopRunning");
  }
  std::string version;
  std::vector<std::string> calls;
  FakeFailures failures;
};

using TempDir = dravok::testing::ScratchDir;

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(fsPath(path).parent_path());
  std::ofstream(fsPath(path), std::ios::binary) << bytes;
}

inline std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dravok::install::testing
