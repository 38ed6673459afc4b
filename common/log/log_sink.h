#pragma once
// Where log lines go: one line per entry, stamped with the local time now, appended to a file.
// Logging never fails its caller.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/log_file.h"
#include "common/log/log_line.h"

namespace dravok {

// A log that keeps its file open, for a process that logs to one file all its life. Safe for
// concurrent callers; their lines never interleave.
class LogSink {
 public:
  explicit LogSink(LogLineFormat format) : format_(format) {}

  // Later lines go to the file. False when it cannot be opened: lines then keep going where
  // they went before (standard error at first).
  bool open(const std::string& path);

  void write(std::string_view message);

 private:
  const LogLineFormat format_;
  std::mutex mutex_;
  std::optional<LogFile> file_;
};

}  // namespace dravok
