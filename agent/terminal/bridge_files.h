#pragma once
// The bridge program and its library as the agent carries them: a table from file name to bytes,
// filled by the build (the native build carries the native bridge under its native names).

#include <span>
#include <string_view>

#include "common/files/file_names.h"

namespace dravok::terminal {

struct BridgeFile {
  std::string_view name;   // file name in the application folder
  std::string_view bytes;  // the whole file, gzip-packed
};

// The two built-in files, bridge program first. The bytes live as long as the process.
std::span<const BridgeFile> builtinBridgeFiles();

}  // namespace dravok::terminal
