#include <windows.h>

#include "agent/install/caller_console.h"
#include "common/scope_exit.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"

namespace dravok::install {

namespace {

bool writeToConsole(HANDLE console, const std::string& line) {
  const std::wstring text = toWide(line + "\r\n");
  DWORD written = 0;
  return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void tellCaller(const std::string& line) {
  // Output redirected to a pipe or a file is handed to even a windowed program.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
      (void)writeToConsole(out, line);
      return;
    }
    const DWORD kind = GetFileType(out);
    if (kind == FILE_TYPE_PIPE || kind == FILE_TYPE_DISK) {
      const std::string bytes = line + "\r\n";
      DWORD written = 0;
      (void)WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      return;
    }
  }
  // Started from a command prompt, which gives a windowed program no handles: its console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  const ScopeExit detach([] { (void)FreeConsole(); });
  const UniqueFileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  if (console) (void)writeToConsole(console.get(), line);
}

}  // namespace dravok::install
