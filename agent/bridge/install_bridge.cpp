#include "agent/bridge/install_bridge.h"

#include <filesystem>

#include "agent/core/logger.h"
#include "common/app_dir.h"
#include "common/platform.h"
#include "common/whole_file.h"

namespace dravok {

void installBridge(const std::string& dir) {
  installBridge(dir, builtinBridgeFiles(), logLine);
  // The comparison read megabytes of the image that are not needed again until an update.
  for (const BridgeFile& file : builtinBridgeFiles()) releaseImagePages(file.bytes);
}

void installBridge(const std::string& dir, std::span<const BridgeFile> files, const LogHook& log) {
  for (const BridgeFile& file : files) {
    const std::string name(file.name);
    const std::string path = joinPath(dir, name);
    // A bridge started by an earlier agent keeps running when nothing changed. A file of another
    // size is rewritten without reading it.
    std::error_code ec;
    if (std::filesystem::file_size(fsPath(path), ec) == file.bytes.size() && !ec) {
      const auto existing = readWholeFile(path);
      if (existing && *existing == file.bytes) continue;
    }

    const auto failed = replaceFile(path, file.bytes);
    if (!failed) continue;
    const char* what = failed->step == ReplaceFailure::Step::write
                           ? "köprü dosyası yazılamadı ("
                           : "köprü dosyası yerleştirilemedi (";
    log(what + name + "): " + failed->error.message);
  }
}

}  // namespace dravok
