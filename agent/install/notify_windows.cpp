#include <windows.h>

#include "agent/install/notifier.h"
#include "common/text/utf.h"

namespace dravok::install {

namespace {
class MessageBoxNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& text) override {
    const std::wstring wtext = toWide(text);
    const std::wstring wtitle = toWide(title);
    MessageBoxW(/*hWnd=*/nullptr, wtext.c_str(), wtitle.c_str(), MB_OK | MB_ICONINFORMATION);
  }
};
}  // namespace

Notifier& systemNotifier() {
  static MessageBoxNotifier notifier;
  return notifier;
}

}  // namespace dravok::install
