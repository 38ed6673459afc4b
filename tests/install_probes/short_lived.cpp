// Stands in for a bridge that ends as soon as it starts (a half-written pos-kopru.exe, or one a
// security product kills): appends one line to the file beside it named after it with ".starts"
// added, so that a test counts its starts, then ends without reading or writing its pipes.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  const std::wstring starts = std::wstring(self, n) + L".starts";
  HANDLE f = CreateFileW(starts.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  const std::string line = "start\n";
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 1;
}
