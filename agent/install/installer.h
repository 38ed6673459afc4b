#pragma once
// Self-install for the current user: the copy in the application folder, its start-at-logon
// entry and shortcuts; update of an older running agent; the light uninstall and the clean-up
// of a self-installed copy.

#include <string>

#include "agent/install/notifier.h"
#include "agent/install/registry.h"
#include "agent/instance/instance_control.h"
#include "agent/instance/processes.h"
#include "agent/window/app_window.h"
#include "agent/window/shortcuts.h"
#include "common/clock.h"
#include "common/files/file_names.h"
#include "common/result.h"

namespace dravok::install {

struct InstallOutcome {
  // This process has done its work (installed, updated, or refused with a message) and ends.
  bool endProcess = false;
};

// Everything the install steps reach outside themselves.
struct InstallContext {
  std::string executablePath;  // the running executable, "" when the system did not tell
  std::string appDir;
  std::string appName;
  instance::RunningAgent& agent;
  Registry& registry;
  instance::Processes& processes;
  window::Shortcuts& shortcuts;
  window::AppWindow& window;
  Notifier& notifier;
  Clock& clock;
};

class Installer {
 public:
  explicit Installer(InstallContext context) : c_(std::move(context)) {}

  // The installed copy's path: the application folder and "talvoren-nimbrel.exe".
  std::string installedPath() const;

  // The installed copy itself (same path after lexical cleaning, letter case aside) only
  // renews its start-at-logon entry and its entry in the list of installed apps, and goes on.
  // Any other copy refuses a newer running agent, stops an older (or unversioned) one, copies
  // itself in place (15 attempts, 300 ms apart), writes the entry (and the one in the list of
  // installed apps, whose failure is let pass), starts the copy with "--sessiz", makes the
  // shortcuts and tells the user (or, as the desktop edition on a first install, opens the
  // application window). Refusals and a failed copy are told in a box and end the process; an
  // error means the install was not completed and this process may serve itself.
  Result<InstallOutcome> ensureInstalled();

  // Removes the start-at-logon entry, the entry in the list of installed apps, the shortcuts and
  // the installed copy (10 attempts, 300 ms apart); the rest of the application folder stays.
  void cleanupLegacy();

  // Removes the start-at-logon entry, the entry in the list of installed apps and the shortcuts
  // and says which folder to delete; stops no agent and deletes no file of the application
  // folder.
  void uninstall();

 private:
  std::string appTitle() const;

  InstallContext c_;
};

}  // namespace dravok::install
