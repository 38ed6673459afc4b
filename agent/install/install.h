#pragma once
// Self-install, update and uninstall; control of a running agent; the application window.

#include <string>

#include "common/result.h"

namespace dravok {

struct InstallOutcome {
  bool endProcess = false;
};

Result<InstallOutcome> ensureInstalled();
void cleanupLegacy();
void uninstall();

// The running agent's version: "" when none answers, "?" when it answers without a version.
std::string runningVersion();
// -1, 0 or +1.
int compareVersions(const std::string& a, const std::string& b);
Status stopRunning();
void ensureAgentRunning();

void launchApp();

// A modal information box; returns when the user closes it.
void notify(const std::string& title, const std::string& text);

}  // namespace dravok
