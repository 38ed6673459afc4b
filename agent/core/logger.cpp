#include "agent/core/logger.h"

#include "common/log/log_sink.h"

namespace dravok::core {

namespace {
LogSink& agentLog() {
  static LogSink sink(kAgentLogFormat);
  return sink;
}
}  // namespace

bool logToFile(const std::string& path) {
  return agentLog().open(path);
}

void logLine(std::string_view message) {
  agentLog().write(message);
}

}  // namespace dravok::core
