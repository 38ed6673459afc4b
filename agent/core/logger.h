#pragma once
// The process-wide log: "YYYY/MM/DD hh:mm:ss message", one line per entry, appended to
// nimbrel.log, never rotated. Safe for concurrent callers; lines never interleave. Text that
// comes with a request goes through escapeControls (common/log/log_line.h) before it is logged.

#include <string>
#include <string_view>

namespace dravok::core {

// Sends the log to the file (append, created when missing). On failure the log stays on
// standard error and false is returned.
bool logToFile(const std::string& path);

void logLine(std::string_view message);

}  // namespace dravok::core
