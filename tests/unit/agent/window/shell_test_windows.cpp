// Shortcut files and known folders through the real shell and COM.
#include <windows.h>
// The shell headers build on windows.h.
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "agent/window/shortcuts.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/scope_exit.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::window {
namespace {

// What a saved shortcut file holds, read back through IShellLinkW.
struct LinkContents {
  std::string path, arguments, workingDirectory, description, iconPath;
  int iconIndex = -1;
};

std::optional<LinkContents> readLink(const std::string& file) {
  std::optional<LinkContents> out;
  std::thread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
    const ScopeExit uninitialise([] { CoUninitialize(); });
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                receiveObject(link)))) {
      return;
    }
    ComPtr<IPersistFile> persist;
    if (FAILED(link.get()->QueryInterface(IID_IPersistFile, receiveObject(persist))) ||
        FAILED(persist.get()->Load(toWide(file).c_str(), STGM_READ))) {
      return;
    }
    LinkContents c;
    wchar_t buf[MAX_PATH * 2];
    if (SUCCEEDED(link.get()->GetPath(buf, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
      c.path = fromWide(buf);
    if (SUCCEEDED(link.get()->GetArguments(buf, MAX_PATH * 2))) c.arguments = fromWide(buf);
    if (SUCCEEDED(link.get()->GetWorkingDirectory(buf, MAX_PATH * 2)))
      c.workingDirectory = fromWide(buf);
    if (SUCCEEDED(link.get()->GetDescription(buf, MAX_PATH * 2))) c.description = fromWide(buf);
    if (SUCCEEDED(link.get()->GetIconLocation(buf, MAX_PATH * 2, &c.iconIndex)))
      c.iconPath = fromWide(buf);
    out = c;
  }).join();
  return out;
}

TEST(SystemShell, KnownFoldersResolve) {
  Shortcuts shortcuts(systemShell(), "x");
  for (const KnownFolder f : {KnownFolder::desktop, KnownFolder::programs}) {
    const auto dir = shortcuts.knownFolder(f);
    ASSERT_TRUE(dir.ok()) << install::testing::FakeShell::name(f);
    EXPECT_TRUE(std::filesystem::is_directory(fsPath(*dir))) << *dir;
  }
}

// Into a folder of the test's own: a link in the real desktop or start menu would make Wine add
// a menu entry to the machine running the tests.
TEST(SystemShell, ShortcutHoldsItsPropertiesAndReplacesAnExistingOne) {
  // Wine keeps a link's target path in the ANSI code page only, so letters outside it (ş, ı)
  // would read back changed there; Windows keeps it whole.
  install::testing::TempDir tmp("dravok kisayol öü");
  const std::string target = joinPath(tmp.sub("Nimbrel Klasörü"), "talvoren-nimbrel.exe");
  install::testing::writeFile(target, "MZ");
  const std::string file = joinPath(tmp.sub("Masaüstü"), "dravok birim testi.lnk");
  std::filesystem::create_directories(fsPath(tmp.sub("Masaüstü")));
  std::vector<ShortcutOutcome> outcomes;
  std::thread([&] {
    ASSERT_GE(systemShell().coInitialize(), 0);
    outcomes.push_back(
        systemShell().saveShortcut(file, shortcutProperties(tmp.sub("eski.exe"), "eski")));
    outcomes.push_back(
        systemShell().saveShortcut(file, shortcutProperties(target, "dravok birim testi")));
    systemShell().coUninitialize();
  }).join();
  EXPECT_EQ(outcomes, std::vector<ShortcutOutcome>(2, ShortcutOutcome::saved));
  const auto link = readLink(file);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->path, target);
  EXPECT_EQ(link->arguments, "--uygulama");
  EXPECT_EQ(link->workingDirectory, tmp.sub("Nimbrel Klasörü"));
  EXPECT_EQ(link->description, "dravok birim testi ön muhasebe ve hızlı satış");
  EXPECT_EQ(link->iconPath, target);
  EXPECT_EQ(link->iconIndex, 0);
}

TEST(SystemShell, ShortcutIntoAMissingFolderIsNotSaved) {
  install::testing::TempDir tmp;
  std::optional<ShortcutOutcome> outcome;
  std::thread([&] {
    ASSERT_GE(systemShell().coInitialize(), 0);
    outcome = systemShell().saveShortcut(joinPath(tmp.sub("yok"), "x.lnk"),
                                         shortcutProperties("C:\\a.exe", "x"));
    systemShell().coUninitialize();
  }).join();
  EXPECT_EQ(outcome, ShortcutOutcome::notSaved);
}

}  // namespace
}  // namespace dravok::window
