#include "agent/window/app_window.h"

#include <filesystem>

#include "agent/core/logger.h"
#include "agent/window/browser_profile.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"

namespace dravok::window {

namespace {

struct BrowserCandidate {
  const char* variable;
  const char* vendor;
  const char* product;
  const char* image;
};

// Edge looks in the 32-bit program folder first, Chrome in the 64-bit one.
constexpr BrowserCandidate kCandidates[] = {
    {"ProgramFiles(x86)", "Microsoft", "Edge", "msedge.exe"},
    {"ProgramFiles", "Microsoft", "Edge", "msedge.exe"},
    {"LOCALAPPDATA", "Microsoft", "Edge", "msedge.exe"},
    {"ProgramFiles", "Google", "Chrome", "chrome.exe"},
    {"ProgramFiles(x86)", "Google", "Chrome", "chrome.exe"},
    {"LOCALAPPDATA", "Google", "Chrome", "chrome.exe"},
};

std::string profileDir(const std::string& appDir) {
  return joinPath(appDir, "Uygulama");
}

}  // namespace

AppWindow::AppWindow(Shell& shell, instance::Processes& processes, EnvLookup env,
                     std::string appDir, std::string appURL, std::vector<std::string> origins)
    : shell_(shell),
      processes_(processes),
      env_(std::move(env)),
      appDir_(std::move(appDir)),
      appURL_(std::move(appURL)),
      origins_(std::move(origins)) {}

std::string AppWindow::appBrowser() {
  for (const auto& c : kCandidates) {
    const std::string base = env_(c.variable);
    if (base.empty()) continue;
    const std::string path =
        joinPath(joinPath(joinPath(joinPath(base, c.vendor), c.product), "Application"), c.image);
    std::error_code ec;
    const auto status = std::filesystem::status(fsPath(path), ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      return path;
    }
  }
  return "";
}

std::vector<std::string> AppWindow::browserArguments() {
  return {"--app=" + appURL_, "--user-data-dir=" + profileDir(appDir_), "--no-first-run",
          "--no-default-browser-check"};
}

void AppWindow::shellOpen(const std::string& address) {
  shell_.openWithShell(address);
}

void AppWindow::launchApp() {
  std::error_code ec;
  std::filesystem::create_directories(fsPath(profileDir(appDir_)), ec);
  // Only before the browser starts: a running one keeps its settings in memory.
  const Status prepared = prepareBrowserProfile(profileDir(appDir_), origins_);
  if (!prepared) core::logLine("tarayıcı profili hazırlanamadı: " + prepared.error().message);
  const std::string browser = appBrowser();
  if (!browser.empty() && processes_.start(browser, browserArguments())) return;
  shellOpen(appURL_);
}

}  // namespace dravok::window
