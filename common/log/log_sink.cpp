#include "common/log/log_sink.h"

#include <cstdio>

namespace dravok {

bool LogSink::open(const std::string& path) {
  auto file = LogFile::open(path);
  if (!file) return false;
  std::lock_guard lock(mutex_);
  file_ = std::move(*file);
  return true;
}

void LogSink::write(std::string_view message) {
  const std::string line = formatLogLine(format_, localNow(), message);
  std::lock_guard lock(mutex_);
  if (file_ && file_->append(line)) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace dravok
