#include "agent/bridge/install_bridge.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "agent/core/logger.h"
#include "common/app_dir.h"
#include "common/platform.h"
#include "common/whole_file.h"

namespace dravok {

namespace {

// Whether the file holds exactly these bytes, read a piece at a time: the bridge files are
// megabytes, and a whole copy on the heap would stay in the agent's memory after the start.
bool fileHolds(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  if (std::filesystem::file_size(fsPath(path), ec) != bytes.size() || ec) return false;
  std::ifstream in(fsPath(path), std::ios::binary);
  std::array<char, 65536> piece;
  std::size_t at = 0;
  while (in && at < bytes.size()) {
    in.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes.size() - at)));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0 || bytes.substr(at, got) != std::string_view(piece.data(), got)) return false;
    at += got;
  }
  return at == bytes.size() && in.peek() == std::ifstream::traits_type::eof();
}

}  // namespace

void installBridge(const std::string& dir) {
  installBridge(dir, builtinBridgeFiles(), logLine);
  // The comparison read megabytes of the image that are not needed again until an update.
  for (const BridgeFile& file : builtinBridgeFiles()) releaseImagePages(file.bytes);
}

void installBridge(const std::string& dir, std::span<const BridgeFile> files, const LogHook& log) {
  for (const BridgeFile& file : files) {
    const std::string name(file.name);
    const std::string path = joinPath(dir, name);
    // A bridge started by an earlier agent keeps running when nothing changed.
    if (fileHolds(path, file.bytes)) continue;

    const auto failed = replaceFile(path, file.bytes);
    if (!failed) continue;
    const char* what = failed->step == ReplaceFailure::Step::write
                           ? "köprü dosyası yazılamadı ("
                           : "köprü dosyası yerleştirilemedi (";
    log(what + name + "): " + failed->error.message);
  }
}

}  // namespace dravok
