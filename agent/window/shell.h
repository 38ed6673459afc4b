#pragma once
// The Windows shell and COM calls of the application window and its shortcuts, with their
// Windows meaning. Texts are UTF-8 and become UTF-16 at the call; the known-folder text is
// handed back as Windows gives it.

#include <cstdint>
#include <string>

namespace dravok::window {

enum class KnownFolder { desktop, programs };  // FOLDERID_Desktop, FOLDERID_Programs

// What a shortcut file holds, computed as plain data and applied in one call.
struct ShortcutProperties {
  std::string target;
  std::string arguments;
  std::string workingDirectory;
  std::string iconPath;
  int iconIndex = 0;
  std::string description;

  bool operator==(const ShortcutProperties&) const = default;
};

enum class ShortcutOutcome {
  saved,
  notCreated,  // CoCreateInstance of the shell link failed or gave no object
  notSaved,    // no IPersistFile, or its Save failed
};

class Shell {
 public:
  virtual ~Shell() = default;

  // SHGetKnownFolderPath(folder, 0, no token, path): an HRESULT. The buffer, when one comes
  // back, belongs to the caller (freeTaskMemory), whatever the result.
  virtual std::int32_t getKnownFolderPath(KnownFolder folder, char16_t** path) = 0;
  // CoTaskMemFree
  virtual void freeTaskMemory(void* memory) = 0;
  // ShellExecuteW(no owner, "open", file, no parameters, no folder, SW_SHOWNORMAL); its result
  // is not looked at.
  virtual void openWithShell(const std::string& file) = 0;

  // CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED): an HRESULT; S_FALSE (already
  // initialised) counts as success and also needs coUninitialize.
  virtual std::int32_t coInitialize() = 0;
  virtual void coUninitialize() = 0;
  // On a thread where coInitialize succeeded: creates a shell link (IShellLinkW), sets its
  // path, arguments, working folder, icon and description in that order (their results are not
  // looked at) and saves it to `path` through IPersistFile, replacing a file already there.
  // Every interface is released before it returns.
  virtual ShortcutOutcome saveShortcut(const std::string& path,
                                       const ShortcutProperties& properties) = 0;
};

// A buffer that the shell handed to the caller, freed through the same shell.
struct TaskMemoryTraits {
  using Handle = char16_t*;
  static Handle invalid() noexcept { return nullptr; }
  void close(Handle memory) const noexcept { shell->freeTaskMemory(memory); }
  Shell* shell = nullptr;
};

// shell32 and ole32 on Windows; elsewhere a shell that resolves no folder and makes no link.
Shell& systemShell();

}  // namespace dravok::window
