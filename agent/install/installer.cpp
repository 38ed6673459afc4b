#include "agent/install/installer.h"

#include "agent/install/file_ops.h"
#include "agent/install/run_entry.h"
#include "agent/install/uninstall_entry.h"
#include "agent/instance/version_compare.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "common/text/case_fold.h"
#include "common/version.h"

namespace dravok::install {

namespace {

using namespace std::chrono_literals;

constexpr int kCopyAttempts = 15;
constexpr int kDeleteAttempts = 10;
constexpr auto kRetryPause = 300ms;

// Refusals and failures carry the product's own title, whatever the configured name.
constexpr const char* kFixedTitle = core::kProductName;

bool sameFile(const std::string& a, const std::string& b) {
  return equalFold(utf8Path(fsPath(a).lexically_normal()), utf8Path(fsPath(b).lexically_normal()));
}

bool desktopEdition(const std::string& executablePath) {
  std::string name = utf8Path(fsPath(executablePath).filename());
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return name.find("masaustu") != std::string::npos;
}

}  // namespace

std::string Installer::installedPath() const {
  return joinPath(c_.appDir, kInstalledExeName);
}

std::string Installer::appTitle() const {
  return c_.appName + " Nimbrel";
}

Result<InstallOutcome> Installer::ensureInstalled() {
  const std::string& running = c_.executablePath;
  if (running.empty()) return Error{"çalışan programın yolu alınamadı"};
  const std::string target = installedPath();

  if (sameFile(running, target)) {
    (void)setRun(c_.registry, runCommand(target));
    (void)writeUninstallEntry(c_.registry, target, c_.appDir);
    return InstallOutcome{false};
  }

  const std::string previous = c_.agent.runningVersion();
  if (!previous.empty() && previous != "?" && instance::compareVersions(previous, kVersion) > 0) {
    c_.notifier.notify(kFixedTitle, "Bilgisayarda daha yeni bir Nimbrel (" + previous +
                                        ") çalışıyor; bu dosya (" + kVersion + ") kurulmadı.");
    return InstallOutcome{true};
  }
  if (!previous.empty() && !c_.agent.stopRunning()) {
    c_.notifier.notify(kFixedTitle,
                       "Çalışan eski Nimbrel (" + previous +
                           ") kapatılamadı.\n\nGörev Yöneticisi → Ayrıntılar'da "
                           "“talvoren-nimbrel.exe” işlemini sonlandırıp bu dosyayı yeniden "
                           "çalıştırın.");
    return InstallOutcome{true};
  }

  // The old agent may hold its executable for a moment after leaving the port.
  Status copied;
  for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
    copied = copyFile(running, target);
    if (copied) break;
    if (attempt < kCopyAttempts) c_.clock.sleep(kRetryPause);
  }
  if (!copied) {
    c_.notifier.notify(kFixedTitle, "Nimbrel kurulamadı: " + copied.error().message +
                                        "\n\nKurulum klasörü: " + c_.appDir);
    return InstallOutcome{true};
  }

  if (Status s = setRun(c_.registry, runCommand(target)); !s) return s.error();
  // Without its place in the list of installed apps the agent still runs; nothing to stop for.
  (void)writeUninstallEntry(c_.registry, target, c_.appDir);
  if (Status s = c_.processes.start(target, {"--sessiz"}); !s) return s.error();
  const bool shortcutsMade = c_.shortcuts.createShortcuts(target).ok();

  if (!previous.empty()) {
    c_.notifier.notify(appTitle(), "Nimbrel güncellendi: " + previous + " → " + kVersion +
                                       ".\n\nKasa ekranındaki yazıcı penceresinde “Yenile”ye "
                                       "basın.");
    return InstallOutcome{true};
  }
  if (desktopEdition(running)) {
    c_.window.launchApp();
    return InstallOutcome{true};
  }
  std::string text = std::string("Nimbrel (") + kVersion +
                     ") kuruldu ve çalışıyor.\n\nBilgisayar açıldığında kendiliğinden başlar. "
                     "Kasa ekranındaki yazıcı simgesine tıklayıp fiş yazıcınızı seçin.";
  if (shortcutsMade) {
    text +=
        "\n\nMasaüstüne “" + c_.appName + "” kısayolu eklendi: uygulamayı kendi penceresinde açar.";
  }
  c_.notifier.notify(appTitle(), text);
  return InstallOutcome{true};
}

void Installer::cleanupLegacy() {
  (void)setRun(c_.registry, "");
  removeUninstallEntry(c_.registry);
  c_.shortcuts.removeShortcuts();
  const std::string target = installedPath();
  for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
    if (removeFile(target)) return;
    if (attempt < kDeleteAttempts) c_.clock.sleep(kRetryPause);
  }
}

void Installer::uninstall() {
  (void)setRun(c_.registry, "");
  removeUninstallEntry(c_.registry);
  c_.shortcuts.removeShortcuts();
  c_.notifier.notify(appTitle(),
                     "Açılışta başlatma ve kısayollar kaldırıldı. Ajanı tamamen kaldırmak için şu "
                     "klasörü silebilirsiniz:\n" +
                         c_.appDir);
}

}  // namespace dravok::install
