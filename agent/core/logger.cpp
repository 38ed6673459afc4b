#include "agent/core/logger.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "common/platform.h"

namespace dravok {

namespace {
std::mutex gLogMutex;
std::FILE* gLogFile = nullptr;  // standard error when null
}  // namespace

bool logToFile(const std::string& path) {
  std::FILE* f = openFile(path, "ab");
  if (!f) return false;
  std::lock_guard lock(gLogMutex);
  if (gLogFile) std::fclose(gLogFile);
  gLogFile = f;
  return true;
}

std::string formatLogLine(const std::tm& t, std::string_view message) {
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string line(stamp);
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  return line;
}

void logLine(std::string_view message) {
  const std::string line = formatLogLine(localTime(std::time(nullptr)), message);
  std::lock_guard lock(gLogMutex);
  std::FILE* out = gLogFile ? gLogFile : stderr;
  // One write per line, flushed at once, so every process appending to the file keeps whole lines.
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace dravok
