#pragma once
// Small process-level facts that differ per platform. Text is UTF-8.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace dravok {

// The environment variable, or "" when unset.
std::string getEnv(const char* name);

// Sets (or, with an empty value, removes) an environment variable of this process.
void setEnv(const char* name, const std::string& value);

// The user's roaming configuration folder ("" when unknown).
std::string roamingConfigDir();

// Full path of the running executable, "" when the system does not tell.
std::string executablePath();

// A filesystem path from UTF-8 text, and back.
inline std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string utf8Path(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The local calendar time of a moment.
std::tm localTime(std::time_t t);

// Takes the pages that lie wholly inside `bytes` out of this process's resident memory; they are
// read from the executable again when next touched. Only for constant data of the executable
// image: on heap memory the POSIX form would zero it.
void releaseImagePages(std::string_view bytes);

// fopen with a UTF-8 path.
std::FILE* openFile(const std::string& path, const char* mode);

}  // namespace dravok
