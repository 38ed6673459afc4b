#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "common/files/platform.h"
#include "common/text/utf.h"

namespace dravok {

namespace {

// Whether the pages hold nothing but read-only constants of an image whose sections lie on page
// boundaries in its file, so that dropping them loses nothing: they come back from the file.
bool readOnlyFileImagePages(char* first, std::size_t size, DWORD pageSize) {
  MEMORY_BASIC_INFORMATION info{};
  void* image = nullptr;
  for (char* at = first; at < first + size;
       at = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
    if (VirtualQuery(at, &info, sizeof info) != sizeof info) return false;
    if (info.Type != MEM_IMAGE || info.Protect != PAGE_READONLY) return false;
    if (image != nullptr && info.AllocationBase != image) return false;
    image = info.AllocationBase;
  }
  const auto* base = static_cast<const unsigned char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE && nt->OptionalHeader.FileAlignment % pageSize == 0;
}

}  // namespace

void releaseImagePages(std::string_view bytes) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const auto page = static_cast<std::uintptr_t>(system.dwPageSize);
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes.size()) / page * page;
  if (end <= first) return;
  auto* pages = reinterpret_cast<char*>(first);
  // Windows: unlocking pages that are not locked takes them out of the working set (and fails
  // with ERROR_NOT_LOCKED, the expected answer). Wine ignores that but drops the pages on
  // MEM_RESET, which Windows refuses for an image's pages.
  (void)VirtualUnlock(pages, end - first);
  if (readOnlyFileImagePages(pages, end - first, system.dwPageSize)) {
    (void)VirtualAlloc(pages, end - first, MEM_RESET, PAGE_READONLY);
  }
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
