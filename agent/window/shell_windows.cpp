#include <windows.h>
// windows.h first: the shell headers build on it.
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "agent/window/shell.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"

namespace dravok::window {

namespace {

class WindowsShell : public Shell {
 public:
  std::int32_t getKnownFolderPath(KnownFolder folder, char16_t** path) override {
    PWSTR text = nullptr;
    const HRESULT hr =
        SHGetKnownFolderPath(folder == KnownFolder::desktop ? FOLDERID_Desktop : FOLDERID_Programs,
                             /*dwFlags=*/0, /*hToken=*/nullptr, &text);
    *path = reinterpret_cast<char16_t*>(text);
    return hr;
  }

  void freeTaskMemory(void* memory) override { CoTaskMemFree(memory); }

  void openWithShell(const std::string& file) override {
    ShellExecuteW(/*hwnd=*/nullptr, L"open", toWide(file).c_str(), /*lpParameters=*/nullptr,
                  /*lpDirectory=*/nullptr, SW_SHOWNORMAL);
  }

  std::int32_t coInitialize() override {
    return CoInitializeEx(/*pvReserved=*/nullptr, COINIT_APARTMENTTHREADED);
  }
  void coUninitialize() override { CoUninitialize(); }

  ShortcutOutcome saveShortcut(const std::string& path, const ShortcutProperties& p) override {
    ComPtr<IShellLinkW> link;
    const HRESULT created =
        CoCreateInstance(CLSID_ShellLink, /*pUnkOuter=*/nullptr, CLSCTX_INPROC_SERVER,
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
