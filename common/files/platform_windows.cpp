/*
 * Answers the same process-level questions through the wide Windows calls, converting UTF-8 on the
 * way in and back on the way out.
 */
#include <windows.h>

#include <cwchar>
#include <vector>

#include "common/files/platform.h"
#include "common/text/utf.h"

namespace dravok {

void releaseImagePages(std::string_view bytes) {
  // Unlocking pages that are not locked takes them out of the working set (and fails with
  // ERROR_NOT_LOCKED, which is the expected answer here).
  (void)VirtualUnlock(const_cast<char*>(bytes.data()), bytes.size());
}

std::string getEnv(const char* name) {
  const std::wstring wname = toWide(name);
  const DWORD need = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (need == 0) return {};
  std::wstring value(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), need);
  // The sizing call counted the terminator but this one does not, so got reaches need only if the
  // value grew between the two calls; an empty value gives 0.
  if (got == 0 || got >= need) return {};
  value.resize(got);
  return fromWide(value);
}

void setEnv(const char* name, const std::string& value) {
  const std::wstring wvalue = toWide(value);
  SetEnvironmentVariableW(toWide(name).c_str(), value.empty() ? nullptr : wvalue.c_str());
}

std::string roamingConfigDir() {
  return getEnv("AppData");
}

std::string executablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A truncated path returns the full buffer size, so only a smaller n is complete. The buffer
    // doubles from 260 and the last attempt is made with 33280 characters.
    if (n < buf.size()) return fromWide(std::wstring_view(buf.data(), n));
    if (buf.size() > 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::tm localTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return _wfopen(toWide(path).c_str(), toWide(mode).c_str());
}

}  // namespace dravok
