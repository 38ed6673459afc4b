#pragma once
// The entry in Windows' list of installed apps ("Settings → Apps", "Programs and Features") for
// the current user: the key "TalvorenNimbrel" under HKCU's Uninstall key, so that the agent is
// shown and removed as any program, without administrator rights.

#include <string>

#include "agent/install/registry.h"
#include "common/result.h"

namespace dravok::install {

inline constexpr const char* kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TalvorenNimbrel";

// What the list shows, and what its "Uninstall" runs: the installed copy stopping the running
// agent, then removing what install added ("--durdur --kaldir").
std::string uninstallCommand(const std::string& installedPath);

// Writes the entry for the copy at `installedPath` in `appDir`: its name, version, publisher,
// icon, folder and uninstall command, and that it offers no change or repair. The key is closed
// on every path after it was opened. Errors: "kayıt defteri açılamadı (…)", "uygulama kaydı
// yazılamadı (…)" with the system's text of the status.
Status writeUninstallEntry(Registry& registry, const std::string& installedPath,
                           const std::string& appDir);

// Deletes the entry; a missing one is no error.
void removeUninstallEntry(Registry& registry);

}  // namespace dravok::install
