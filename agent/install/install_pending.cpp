// Installation, instance control and the application window are not built yet: each entry point
// logs one line saying so and does nothing.
#include "agent/core/logger.h"
#include "agent/install/install.h"

namespace dravok {

namespace {
void pending(const char* name) {
  logLine(std::string(name) + ": bu sürümde henüz yapılmadı");
}
}  // namespace

Result<InstallOutcome> ensureInstalled() {
  pending("ensureInstalled");
  return InstallOutcome{};
}
void cleanupLegacy() {
  pending("cleanupLegacy");
}
void uninstall() {
  pending("uninstall");
}
std::string runningVersion() {
  pending("runningVersion");
  return "";
}
int compareVersions(const std::string&, const std::string&) {
  pending("compareVersions");
  return 0;
}
Status stopRunning() {
  pending("stopRunning");
  return {};
}
void ensureAgentRunning() {
  pending("ensureAgentRunning");
}
void launchApp() {
  pending("launchApp");
}

}  // namespace dravok
