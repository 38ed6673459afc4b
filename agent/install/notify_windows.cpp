#include <windows.h>

#include "agent/install/notifier.h"
#include "common/system/proc_table.h"
#include "common/text/utf.h"

namespace dravok::install {

namespace {

// user32 is loaded for the first box: the resident agent shows none while it serves, and
// loading it at each start would cost its first reply's time under Wine.
decltype(&::MessageBoxW) messageBox() {
  static const auto fn = [] {
    decltype(&::MessageBoxW) f = nullptr;
    // Kept loaded for the life of the process.
    const HMODULE user32 =
        LoadLibraryExW(L"user32.dll", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    (void)resolveProcs(user32, {{"MessageBoxW", f}});
    return f;
  }();
  return fn;
}

class MessageBoxNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& text) override {
    const std::wstring wtext = toWide(text);
    const std::wstring wtitle = toWide(title);
    if (const auto show = messageBox()) {
      show(/*hWnd=*/nullptr, wtext.c_str(), wtitle.c_str(), MB_OK | MB_ICONINFORMATION);
    }
  }
};
}  // namespace

Notifier& systemNotifier() {
  static MessageBoxNotifier notifier;
  return notifier;
}

}  // namespace dravok::install
