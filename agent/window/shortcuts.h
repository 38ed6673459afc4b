#pragma once
// The two shortcuts that open the application window: on the desktop and in the start menu's
// programs folder, named after the application.

#include <string>
#include <vector>

#include "agent/window/shell.h"
#include "common/result.h"

namespace dravok::window {

// Target the installed copy with "--uygulama", working folder its folder, its first icon, and
// the application name followed by " ön muhasebe ve hızlı satış" as description.
ShortcutProperties shortcutProperties(const std::string& installedPath, const std::string& appName);

class Shortcuts {
 public:
  Shortcuts(Shell& shell, std::string appName);

  // The folder's path; "klasör bulunamadı" unless the shell answers exactly S_OK with a text.
  Result<std::string> knownFolder(KnownFolder folder);
  // The desktop's and then the programs folder's "<appName>.lnk"; a folder that does not
  // resolve gives no entry.
  std::vector<std::string> shortcutPaths();
  // Makes both shortcuts on a thread of its own, from COM initialisation to uninitialisation.
  // Errors: "COM başlatılamadı" (nothing made), "kısayol nesnesi oluşturulamadı",
  // "kısayol kaydedilemedi"; a failing path does not stop the next one, the last failure is the
  // one returned, and a later success clears nothing.
  Status createShortcuts(const std::string& installedPath);
  // Deletes both shortcut files; every error is ignored.
  void removeShortcuts();

 private:
  Shell& shell_;
  std::string appName_;
};

}  // namespace dravok::window
