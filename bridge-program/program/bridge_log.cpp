#include "bridge-program/program/bridge_log.h"

#include <filesystem>

#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/log/log_line.h"

namespace dravok::kopru {

BridgeLog::BridgeLog(std::string folder)
    : folder_(std::move(folder)), path_(joinPath(folder_, kBridgeLogFileName)) {}

LogFile* BridgeLog::file() {
  if (!file_) {
    std::error_code ignored;
    std::filesystem::create_directories(fsPath(folder_), ignored);
    auto opened = LogFile::open(path_);
    if (!opened) return nullptr;
    file_ = std::move(*opened);
  }
  return &*file_;
}

void BridgeLog::write(std::string_view text) {
  const std::string line = formatLogLine(kBridgeLogFormat, localNow(), escapeControls(text));
  std::lock_guard lock(mutex_);
  LogFile* log = file();
  if (!log) return;
  // The size as the file has it, another bridge's entries counted: emptied in place, the file
  // starts afresh even while a reader holds it open.
  if (const auto size = log->size(); size && *size > kLogLimitBytes) (void)log->empty();
  if (!log->append(line)) file_.reset();  // opened again for the next entry
}

}  // namespace dravok::kopru
