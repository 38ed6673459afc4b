#pragma once
// Recording fakes of the install seams: each keeps the calls it received, in order, and fails
// on request.

#include <atomic>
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
#include "agent/instance/instance_control.h"
#include "agent/instance/processes.h"
#include "agent/window/shell.h"
#include "common/files/platform.h"
#include "common/text/utf.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::install::testing {

using dravok::testing::FakeClock;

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

class FakeProcesses : public instance::Processes {
 public:
  Status start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({"start", program, args});
    if (onStart) onStart();
    if (failStart) return Error{"başlatılamadı: " + program};
    return {};
  }
  Status runSystemTool(const std::string& tool, const std::vector<std::string>& args) override {
    calls.push_back({"tool", tool, args});
    if (onTool) onTool(static_cast<int>(calls.size()));
    return {};
  }
  std::uint32_t currentProcessId() override { return pid; }

  std::vector<ProcessCall> calls;
  bool failStart = false;
  std::function<void()> onStart;  // runs when a program is started, before the answer
  std::uint32_t pid = 4242;
  std::function<void(int count)> onTool;
};

// Holds the values it was given, so a test can look at the entry as the registry would.
class FakeRegistry : public Registry {
 public:
  long createCurrentUserKey(const std::string& subKey, RegistryKey* key) override {
    calls.push_back("RegCreateKeyExW(HKCU, " + subKey + ")");
    if (failCreate != 0) return failCreate;
    *key = kKey;
    return 0;
  }
  long setValue(RegistryKey key, const std::string& name, std::uint32_t type,
                const std::uint8_t* data, std::uint32_t size) override {
    calls.push_back("RegSetValueExW(" + keyName(key) + ", " + name + ", " + std::to_string(type) +
                    ", " + std::to_string(size) + ")");
    if (failSet != 0) return failSet;
    values[name] = std::vector<std::uint8_t>(data, data + size);
    return 0;
  }
  long deleteValue(RegistryKey key, const std::string& name) override {
    calls.push_back("RegDeleteValueW(" + keyName(key) + ", " + name + ")");
    if (values.erase(name) == 0) return 2;  // ERROR_FILE_NOT_FOUND
    return 0;
  }
  long closeKey(RegistryKey key) override {
    calls.push_back("RegCloseKey(" + keyName(key) + ")");
    return 0;
  }

  // The REG_SZ value read back as UTF-8 text, without its NUL; nullopt when absent.
  std::optional<std::string> text(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < it->second.size(); i += 2) {
      units.push_back(static_cast<char16_t>(it->second[i] | (it->second[i + 1] << 8)));
    }
    if (!units.empty() && units.back() == u'\0') units.pop_back();
    return utf16ToUtf8(units);
  }

  static inline RegistryKey const kKey = reinterpret_cast<RegistryKey>(0x1234);
  std::vector<std::string> calls;
  std::map<std::string, std::vector<std::uint8_t>> values;
  long failCreate = 0;
  long failSet = 0;

 private:
  static std::string keyName(RegistryKey key) { return key == kKey ? "key" : "bad key"; }
};

// Known folders from a table; a saved shortcut becomes a small real file holding its
// properties, so removing it can be checked on disk.
class FakeShell : public window::Shell {
 public:
  struct Folder {
    std::int32_t hr = 0;
    std::u16string text;
    bool returnsText = true;  // whether a buffer comes back at all
  };

  std::int32_t getKnownFolderPath(window::KnownFolder folder, char16_t** path) override {
    record("SHGetKnownFolderPath(" + name(folder) + ")");
    const Folder& f = folders[folder];
    *path = nullptr;
    if (f.returnsText) {
      buffers.push_back(std::make_unique<std::u16string>(f.text));
      *path = buffers.back()->data();
    }
    return f.hr;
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
    return coInitResult;
  }
  void coUninitialize() override { record("CoUninitialize"); }
  window::ShortcutOutcome saveShortcut(const std::string& path,
                                       const window::ShortcutProperties& p) override {
    record("saveShortcut(" + path + ")");
    saved.push_back(p);
    auto it = outcomes.find(path);
    const window::ShortcutOutcome outcome =
        it == outcomes.end() ? window::ShortcutOutcome::saved : it->second;
    if (outcome == window::ShortcutOutcome::saved) {
      std::ofstream(fsPath(path), std::ios::binary) << p.target << "\n" << p.arguments << "\n";
    }
    return outcome;
  }

  // Whether every call came from one thread, and which.
  std::vector<std::thread::id> comThreads() const { return comThreads_; }

  std::map<window::KnownFolder, Folder> folders;
  std::map<std::string, window::ShortcutOutcome> outcomes;
  std::int32_t coInitResult = 0;
  std::vector<std::string> calls;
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
  bool stopRunning() override {
    calls.push_back("stopRunning");
    return stops;
  }
  std::string version;
  bool stops = true;
  std::vector<std::string> calls;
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
