#pragma once
// The start-at-logon entry: value "TalvorenNimbrel" (REG_SZ) under the current user's Run key.

#include <cstdint>
#include <string>
#include <vector>

#include "agent/install/registry.h"
#include "common/result.h"
#include "common/system/unique_handle.h"

namespace dravok::install {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "TalvorenNimbrel";

// A text as REG_SZ data: little-endian UTF-16 code units and the terminating NUL.
std::vector<std::uint8_t> regSzData(const std::string& text);

using OpenedKey = UniqueHandle<OpenedKeyTraits>;

// A key of the current user's, made when it is missing, opened for writing; error:
// "kayıt defteri açılamadı (…)" with the system's text of the status.
Result<OpenedKey> openCurrentUserKey(Registry& registry, const std::string& subKey);

// The entry's data for an installed copy: its path in double quotes, then " --sessiz".
std::string runCommand(const std::string& installedPath);

// A non-empty command is written as the entry (UTF-16 with its NUL, the byte count including
// the NUL); an empty one deletes the entry, and a missing entry is no error. The key is closed
// on every path after it was opened. Errors: "kayıt defteri açılamadı (…)",
// "açılışta başlatma ayarlanamadı (…)" with the system's text of the status.
Status setRun(Registry& registry, const std::string& command);

}  // namespace dravok::install
