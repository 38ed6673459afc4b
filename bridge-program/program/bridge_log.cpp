#include "bridge-program/program/bridge_log.h"

#include <filesystem>

#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/log/log_line.h"
#include "common/log/log_sink.h"

namespace dravok::kopru {

namespace fs = std::filesystem;

BridgeLog::BridgeLog(std::string folder)
    : folder_(std::move(folder)), path_(joinPath(folder_, kBridgeLogFileName)) {}

void BridgeLog::write(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(fsPath(folder_), ec);
  const fs::path file = fsPath(path_);
  const auto size = fs::file_size(file, ec);
  if (!ec && size > kLogLimitBytes) fs::remove(file, ec);
  (void)appendLogLine(path_, kBridgeLogFormat, escapeControls(text));
}

}  // namespace dravok::kopru
