#include <windows.h>

#include "agent/install/install.h"
#include "common/utf.h"

namespace dravok {

void notify(const std::string& title, const std::string& text) {
  const std::wstring wtext = utf::toWide(text);
  const std::wstring wtitle = utf::toWide(title);
  MessageBoxW(/*hWnd=*/nullptr, wtext.c_str(), wtitle.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace dravok
