#include "agent/window/shortcuts.h"

#include <thread>

#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "common/scope_exit.h"
#include "common/system/unique_handle.h"
#include "common/text/utf16_ptr.h"

namespace dravok::window {

ShortcutProperties shortcutProperties(const std::string& installedPath,
                                      const std::string& appName) {
  ShortcutProperties p;
  p.target = installedPath;
  p.arguments = "--uygulama";
  p.workingDirectory = utf8Path(fsPath(installedPath).parent_path());
  p.iconPath = installedPath;
  p.iconIndex = 0;
  p.description = appName + " ön muhasebe ve hızlı satış";
  return p;
}

Shortcuts::Shortcuts(Shell& shell, std::string appName)
    : shell_(shell), appName_(std::move(appName)) {}

Result<std::string> Shortcuts::knownFolder(KnownFolder folder) {
  // The caller owns a returned buffer even when the call reports failure.
  UniqueHandle<TaskMemoryTraits> text(nullptr, TaskMemoryTraits{&shell_});
  const std::int32_t hr = shell_.getKnownFolderPath(folder, text.receive());
  if (hr != 0 || !text) return Error{"klasör bulunamadı"};
  return utf16PtrToString(text.get());
}

std::vector<std::string> Shortcuts::shortcutPaths() {
  std::vector<std::string> paths;
  for (const KnownFolder folder : {KnownFolder::desktop, KnownFolder::programs}) {
    auto dir = knownFolder(folder);
    if (dir) paths.push_back(joinPath(*dir, appName_ + ".lnk"));
  }
  return paths;
}

Status Shortcuts::createShortcuts(const std::string& installedPath) {
  Status result;
  // The COM apartment belongs to a thread: initialisation, every link and uninitialisation
  // happen on this one, whatever thread the caller is on.
  auto work = [&] {
    if (shell_.coInitialize() < 0) {
      result = Error{"COM başlatılamadı"};
      return;
    }
    // S_FALSE (already initialised on this thread) is a success and needs its uninitialise too.
    const ScopeExit uninitialise([this] { shell_.coUninitialize(); });
    const ShortcutProperties properties = shortcutProperties(installedPath, appName_);
    for (const auto& path : shortcutPaths()) {
      switch (shell_.saveShortcut(path, properties)) {
        case ShortcutOutcome::saved:
          break;
        case ShortcutOutcome::notCreated:
          result = Error{"kısayol nesnesi oluşturulamadı"};
          break;
        case ShortcutOutcome::notSaved:
          result = Error{"kısayol kaydedilemedi"};
          break;
      }
    }
  };
  try {
    std::thread worker(work);
    worker.join();
  } catch (const std::system_error&) {
    return Error{"COM başlatılamadı"};
  }
  return result;
}

void Shortcuts::removeShortcuts() {
  for (const auto& path : shortcutPaths()) (void)removeFile(path);
}

}  // namespace dravok::window
