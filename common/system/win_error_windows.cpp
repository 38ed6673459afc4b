#include <windows.h>

#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok {

std::string winErrorText(std::uint32_t code) {
  wchar_t buf[512];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageW(flags, /*lpSource=*/nullptr, code,
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buf, 512,
                           /*Arguments=*/nullptr);
  if (n == 0) {
    n = FormatMessageW(flags, nullptr, code, /*dwLanguageId=*/0, buf, 512, nullptr);
  }
  if (n == 0) return "winapi error #" + std::to_string(code);
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  return fromWide(std::wstring_view(buf, n));
}

}  // namespace dravok
