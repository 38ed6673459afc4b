#include <windows.h>

#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok {

std::string winErrorText(std::uint32_t code) {
  // The cashier reads Windows' text in the language the user has chosen; US English where Windows
  // has none in it, then whatever language it has.
  constexpr DWORD kLanguages[] = {MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0};
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t buf[512];
  DWORD n = 0;
  for (const DWORD language : kLanguages) {
    n = FormatMessageW(flags, /*lpSource=*/nullptr, code, language, buf, 512,
                       /*Arguments=*/nullptr);
    if (n != 0) break;
  }
  if (n == 0) return "winapi error #" + std::to_string(code);
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  return fromWide(std::wstring_view(buf, n));
}

}  // namespace dravok
