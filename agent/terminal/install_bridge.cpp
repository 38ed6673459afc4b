#include "agent/terminal/install_bridge.h"

#include <filesystem>
#include <fstream>

#include "agent/core/logger.h"
#include "agent/terminal/unpack.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::terminal {

namespace {

// Whether the file holds exactly the unpacked bytes, compared a piece at a time as they unpack:
// the bridge files are megabytes, and whole copies would stay in the agent's memory.
bool fileHolds(const std::string& path, std::string_view packed) {
  std::error_code ec;
  if (std::filesystem::file_size(fsPath(path), ec) != unpackedSize(packed) || ec) return false;
  std::ifstream in(fsPath(path), std::ios::binary);
  std::string onDisk;
  bool same = true;
  const Status unpacked = unpackPieces(packed, [&](std::string_view piece) {
    onDisk.resize(piece.size());
    in.read(onDisk.data(), static_cast<std::streamsize>(piece.size()));
    same = static_cast<std::size_t>(in.gcount()) == piece.size() && onDisk == piece;
    return same;
  });
  return unpacked && same && in.peek() == std::ifstream::traits_type::eof();
}

}  // namespace

void installBridge(const std::string& dir) {
  installBridge(dir, builtinBridgeFiles(), core::logLine);
  // The comparison read megabytes of the image that are not needed again until an update.
  for (const BridgeFile& file : builtinBridgeFiles()) releaseImagePages(file.bytes);
}

void installBridge(const std::string& dir, std::span<const BridgeFile> files, const LogHook& log) {
  for (const BridgeFile& file : files) {
    const std::string name(file.name);
    const std::string path = joinPath(dir, name);
    // A bridge started by an earlier agent keeps running when nothing changed.
    if (fileHolds(path, file.bytes)) continue;

    const auto bytes = unpack(file.bytes);
    if (!bytes) {
      log("köprü dosyası yazılamadı (" + name + "): " + bytes.error().message);
      continue;
    }
    const auto failed = replaceFile(path, *bytes);
    if (!failed) continue;
    const char* what = failed->step == ReplaceFailure::Step::write
                           ? "köprü dosyası yazılamadı ("
                           : "köprü dosyası yerleştirilemedi (";
    log(what + name + "): " + failed->error.message);
  }
}

}  // namespace dravok::terminal
