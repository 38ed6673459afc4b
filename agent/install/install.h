#pragma once
// The install and instance-control operations as the program's roles call them: each one is
// wired to this machine (its registry, shell, processes, message boxes and the agent address)
// and to the settings loaded at start.

#include <string>

#include "agent/install/installer.h"
#include "agent/instance/version_compare.h"
#include "common/result.h"

namespace dravok::install {

Result<InstallOutcome> ensureInstalled();
void cleanupLegacy();
void uninstall();

std::string runningVersion();
bool stopRunning();

// "--durdur": what stopping the running agent came to.
enum class StopOutcome { noneRunning, stopped, stillRunning };
StopOutcome stopAgent();
// Starts this executable with "--sessiz" when no agent answers.
void ensureAgentRunning();

void launchApp();

// A modal information box; returns when the user closes it.
void notify(const std::string& title, const std::string& text);

}  // namespace dravok::install
