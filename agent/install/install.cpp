#include "agent/install/install.h"

#include "agent/core/config.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"

namespace dravok::install {

namespace {

instance::InstanceControl systemInstanceControl() {
  return instance::InstanceControl(instance::systemProcesses(), systemClock());
}

window::AppWindow systemAppWindow() {
  return window::AppWindow(window::systemShell(), instance::systemProcesses(), getEnv, appDir(),
                           core::appURL(), core::config().origins);
}

// The settings are read once at start; each call sees them as they are then.
template <class Work>
void withInstaller(Work&& work) {
  instance::InstanceControl control = systemInstanceControl();
  window::Shortcuts shortcuts(window::systemShell(), core::appName());
  window::AppWindow window = systemAppWindow();
  Installer installer(InstallContext{executablePath(), appDir(), core::appName(), control,
                                     systemRegistry(), instance::systemProcesses(), shortcuts,
                                     window, systemNotifier(), systemClock()});
  work(installer);
}

}  // namespace

Result<InstallOutcome> ensureInstalled() {
  Result<InstallOutcome> outcome = InstallOutcome{};
  withInstaller([&](Installer& installer) { outcome = installer.ensureInstalled(); });
  return outcome;
}

void cleanupLegacy() {
  withInstaller([](Installer& installer) { installer.cleanupLegacy(); });
}

void uninstall() {
  withInstaller([](Installer& installer) { installer.uninstall(); });
}

std::string runningVersion() {
  return systemInstanceControl().runningVersion();
}

bool stopRunning() {
  return systemInstanceControl().stopRunning();
}

StopOutcome stopAgent() {
  instance::InstanceControl control = systemInstanceControl();
  if (control.portFree()) return StopOutcome::noneRunning;
  return control.stopRunning() ? StopOutcome::stopped : StopOutcome::stillRunning;
}

void ensureAgentRunning() {
  systemInstanceControl().ensureAgentRunning(executablePath());
}

void launchApp() {
  systemAppWindow().launchApp();
}

void notify(const std::string& title, const std::string& text) {
  systemNotifier().notify(title, text);
}

}  // namespace dravok::install
