#pragma once
// Writing the bridge files into the application folder at agent start.

#include <span>
#include <string>

#include "agent/terminal/bridge_files.h"
#include "agent/terminal/log_hook.h"

namespace dravok::terminal {

// Writes the built-in bridge files into dir, the application folder.
void installBridge(const std::string& dir);

// For each file: one that already has exactly the unpacked bytes is left alone (not even
// rewritten); otherwise the bytes go to name + ".yeni", the old file is deleted and the new one
// renamed into place. Failures are only logged, and the next file is still tried.
void installBridge(const std::string& dir, std::span<const BridgeFile> files, const LogHook& log);

}  // namespace dravok::terminal
