/*
 * Pairs each bridge file's name with a view of the bytes linked into the program, taken from its
 * begin and end labels without copying.
 */
#include "agent/terminal/bridge_files.h"

#include <array>
#include <cstddef>

// Labels around the embedded bytes, from bridge_images.S.
extern "C" {
extern const char dravok_bridge_exe_begin[];
extern const char dravok_bridge_exe_end[];
extern const char dravok_bridge_library_begin[];
extern const char dravok_bridge_library_end[];
}

namespace dravok::terminal {

namespace {
std::string_view between(const char* begin, const char* end) {
  // The end label stands just past the last byte, so the difference is the exact length.
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}
}  // namespace

std::span<const BridgeFile> builtinBridgeFiles() {
  // Static, because the returned span only points into this array.
  static const std::array<BridgeFile, 2> files{{
      {kBridgeExeName, between(dravok_bridge_exe_begin, dravok_bridge_exe_end)},
      {kTerminalLibraryFileName, between(dravok_bridge_library_begin, dravok_bridge_library_end)},
  }};
  return files;
}

}  // namespace dravok::terminal
