/*
 * Answers process-level questions through libc and /proc, turning a missing answer into an empty
 * string.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/files/platform.h"

namespace dravok {

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void setEnv(const char* name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
}

std::string roamingConfigDir() {
  std::string xdg = getEnv("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = getEnv("HOME");
  // getEnv makes an unset and an empty HOME look alike, so neither yields a bare "/.config".
  return home.empty() ? std::string() : home + "/.config";
}

std::string executablePath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // readlink cuts a long path silently, so a result filling all 4096 bytes may be incomplete and
  // is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

void releaseImagePages(std::string_view bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  // The start rounds up and the end down, sparing pages shared with neighbouring data: with
  // 4096-byte pages, 5000 bytes at address 4000 give 4096 to 8192.
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes.size()) / page * page;
  // Never written, so the mapping of the file gives the same bytes back on the next read.
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

std::tm localTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace dravok
