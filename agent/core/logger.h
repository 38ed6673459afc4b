#pragma once
// The process-wide log: "YYYY/MM/DD hh:mm:ss message", one line per entry, appended to
// nimbrel.log, never rotated. Safe for concurrent callers; lines never interleave.

#include <ctime>
#include <string>
#include <string_view>

namespace dravok {

// Sends the log to the file (append, created when missing). On failure the log stays on
// standard error and false is returned.
bool logToFile(const std::string& path);

void logLine(std::string_view message);

// The line as written, for a given local time.
std::string formatLogLine(const std::tm& local, std::string_view message);

}  // namespace dravok
