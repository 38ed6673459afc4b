#include <windows.h>
// windows.h first: the shell headers build on it.
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "agent/window/shell.h"
#include "common/system/proc_table.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"

namespace dravok::window {

namespace {

// shell32 and ole32 are loaded when first needed: the resident agent seldom needs them, and
// loading them at each start would cost it its first reply's time and memory under Wine.
struct ShellApi {
  decltype(&::SHGetKnownFolderPath) getKnownFolderPath = nullptr;
  decltype(&::ShellExecuteW) shellExecute = nullptr;
  decltype(&::CoTaskMemFree) coTaskMemFree = nullptr;
  decltype(&::CoInitializeEx) coInitializeEx = nullptr;
  decltype(&::CoUninitialize) coUninitialize = nullptr;
  decltype(&::CoCreateInstance) coCreateInstance = nullptr;

  static const ShellApi& get() {
    static const ShellApi api = [] {
      ShellApi a;
      // Kept loaded for the life of the process.
      const HMODULE shell32 =
          LoadLibraryExW(L"shell32.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      const HMODULE ole32 =
          LoadLibraryExW(L"ole32.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      (void)resolveProcs(shell32, {{"SHGetKnownFolderPath", a.getKnownFolderPath},
                                   {"ShellExecuteW", a.shellExecute}});
      (void)resolveProcs(ole32, {{"CoTaskMemFree", a.coTaskMemFree},
                                 {"CoInitializeEx", a.coInitializeEx},
                                 {"CoUninitialize", a.coUninitialize},
                                 {"CoCreateInstance", a.coCreateInstance}});
      return a;
    }();
    return api;
  }
};

class WindowsShell : public Shell {
 public:
  std::int32_t getKnownFolderPath(KnownFolder folder, char16_t** path) override {
    *path = nullptr;
    const auto& api = ShellApi::get();
    if (!api.getKnownFolderPath) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    PWSTR text = nullptr;
    const HRESULT hr = api.getKnownFolderPath(
        folder == KnownFolder::desktop ? FOLDERID_Desktop : FOLDERID_Programs,
        /*dwFlags=*/0, /*hToken=*/nullptr, &text);
    *path = reinterpret_cast<char16_t*>(text);
    return hr;
  }

  void freeTaskMemory(void* memory) override {
    if (const auto& api = ShellApi::get(); api.coTaskMemFree) api.coTaskMemFree(memory);
  }

  void openWithShell(const std::string& file) override {
    const auto& api = ShellApi::get();
    if (!api.shellExecute) return;
    api.shellExecute(/*hwnd=*/nullptr, L"open", toWide(file).c_str(), /*lpParameters=*/nullptr,
                     /*lpDirectory=*/nullptr, SW_SHOWNORMAL);
  }

  std::int32_t coInitialize() override {
    const auto& api = ShellApi::get();
    if (!api.coInitializeEx) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return api.coInitializeEx(/*pvReserved=*/nullptr, COINIT_APARTMENTTHREADED);
  }
  void coUninitialize() override {
    if (const auto& api = ShellApi::get(); api.coUninitialize) api.coUninitialize();
  }

  ShortcutOutcome saveShortcut(const std::string& path, const ShortcutProperties& p) override {
    const auto& api = ShellApi::get();
    if (!api.coCreateInstance) return ShortcutOutcome::notCreated;
    ComPtr<IShellLinkW> link;
    const HRESULT created =
        api.coCreateInstance(CLSID_ShellLink, /*pUnkOuter=*/nullptr, CLSCTX_INPROC_SERVER,
                             IID_IShellLinkW, receiveObject(link));
    if (FAILED(created) || !link) return ShortcutOutcome::notCreated;
    link.get()->SetPath(toWide(p.target).c_str());
    link.get()->SetArguments(toWide(p.arguments).c_str());
    link.get()->SetWorkingDirectory(toWide(p.workingDirectory).c_str());
    link.get()->SetIconLocation(toWide(p.iconPath).c_str(), p.iconIndex);
    link.get()->SetDescription(toWide(p.description).c_str());
    // Released before the link, as it was obtained after it.
    ComPtr<IPersistFile> file;
    const HRESULT queried = link.get()->QueryInterface(IID_IPersistFile, receiveObject(file));
    if (FAILED(queried) || !file) return ShortcutOutcome::notSaved;
    if (FAILED(file.get()->Save(toWide(path).c_str(), /*fRemember=*/TRUE))) {
      return ShortcutOutcome::notSaved;
    }
    return ShortcutOutcome::saved;
  }
};

}  // namespace

Shell& systemShell() {
  static WindowsShell shell;
  return shell;
}

}  // namespace dravok::window
