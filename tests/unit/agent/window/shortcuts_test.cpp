#include "agent/window/shortcuts.h"

#include <gtest/gtest.h>

#include "common/files/app_dir.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::window {
namespace {

using install::testing::FakeShell;
using install::testing::TempDir;
using Calls = std::vector<std::string>;

constexpr std::uint32_t kFail = 0x80004005;  // E_FAIL
constexpr std::int32_t kSFalse = 1;
const std::string kDesktopCall = "SHGetKnownFolderPath(Desktop)";
const std::string kProgramsCall = "SHGetKnownFolderPath(Programs)";

TEST(KnownFolder, OnlyExactlySOkWithATextCountsAndTheBufferIsAlwaysFreed) {
  struct Case {
    const char* what;
    bool fails;  // the call answers E_FAIL
    FakeShell::Folder folder;
    std::string expected;  // "" for the error
    bool freed;
  };
  const Case cases[] = {
      {"found", false, {0, u"C:\\Users\\Şule\\Desktop"}, "C:\\Users\\Şule\\Desktop", true},
      {"failure", true, {0, u"", false}, "", false},
      {"failure with a buffer", true, {0, u"junk"}, "", true},
      {"S_FALSE is not S_OK", false, {kSFalse, u"C:\\x"}, "", true},
      {"S_OK without a text", false, {0, u"", false}, "", false},
  };
  for (const auto& c : cases) {
    install::testing::FakeShell shell;
    shell.folders[KnownFolder::desktop] = c.folder;
    if (c.fails) shell.failures.failFrom(kDesktopCall, 1, kFail);
    Shortcuts shortcuts(shell, "dravok");
    const auto got = shortcuts.knownFolder(KnownFolder::desktop);
    if (c.expected.empty()) {
      ASSERT_FALSE(got.ok()) << c.what;
      EXPECT_EQ(got.error().message, "klasör bulunamadı") << c.what;
    } else {
      ASSERT_TRUE(got.ok()) << c.what;
      EXPECT_EQ(*got, c.expected) << c.what;
    }
    EXPECT_EQ(shell.freed.size(), c.freed ? 1u : 0u) << c.what;
  }
}

TEST(KnownFolder, LongTextIsCutAt1024Units) {
  install::testing::FakeShell shell;
  shell.folders[KnownFolder::programs] = {0, std::u16string(1500, u'a')};
  Shortcuts shortcuts(shell, "dravok");
  EXPECT_EQ(shortcuts.knownFolder(KnownFolder::programs).value(), std::string(1024, 'a'));
}

TEST(ShortcutPaths, DesktopThenProgramsNamedAfterTheApplication) {
  install::testing::FakeShell shell;
  shell.folders[KnownFolder::desktop] = {0, u"D"};
  shell.folders[KnownFolder::programs] = {0, u"P"};
  EXPECT_EQ(Shortcuts(shell, "Kasa Programı").shortcutPaths(),
            (std::vector<std::string>{joinPath("D", "Kasa Programı.lnk"),
                                      joinPath("P", "Kasa Programı.lnk")}));
  // From here on the desktop, then also the programs folder, fail without a buffer.
  shell.folders[KnownFolder::desktop] = {0, u"", false};
  shell.failures.failFrom(kDesktopCall, shell.failures.count(kDesktopCall) + 1, kFail);
  EXPECT_EQ(Shortcuts(shell, "dravok").shortcutPaths(),
            std::vector<std::string>{joinPath("P", "dravok.lnk")});
  shell.folders[KnownFolder::programs] = {0, u"", false};
  shell.failures.failFrom(kProgramsCall, shell.failures.count(kProgramsCall) + 1, kFail);
  EXPECT_TRUE(Shortcuts(shell, "dravok").shortcutPaths().empty());
}

TEST(ShortcutProperties, InstalledCopyWithTheAppSwitchItsFolderAndIcon) {
  TempDir tmp;
  const std::string target = joinPath(tmp.sub("Nimbrel"), "talvoren-nimbrel.exe");
  ShortcutProperties expected;
  expected.target = target;
  expected.arguments = "--uygulama";
  expected.workingDirectory = tmp.sub("Nimbrel");
  expected.iconPath = target;
  expected.iconIndex = 0;
  expected.description = "Kasa ön muhasebe ve hızlı satış";
  EXPECT_EQ(shortcutProperties(target, "Kasa"), expected);
}

TEST(CreateShortcuts, LaterFailuresOverwriteAndSuccessesClearNothing) {
  using O = ShortcutOutcome;
  struct Case {
    const char* what;
    std::optional<O> desktop;  // nullopt: the folder does not resolve
    std::optional<O> programs;
    std::int32_t coInit;  // the HRESULT of CoInitializeEx
    std::string error;    // "" for none
    int saves;
  };
  const std::string notCreated = "kısayol nesnesi oluşturulamadı";
  const std::string notSaved = "kısayol kaydedilemedi";
  const Case cases[] = {
      {"both made", O::saved, O::saved, 0, "", 2},
      {"COM already initialised", O::saved, O::saved, kSFalse, "", 2},
      {"first fails, second made", O::notCreated, O::saved, 0, notCreated, 2},
      {"save fails, then made", O::notSaved, O::saved, 0, notSaved, 2},
      {"made, then save fails", O::saved, O::notSaved, 0, notSaved, 2},
      {"later failure overwrites", O::notCreated, O::notSaved, 0, notSaved, 2},
      {"later failure overwrites (other order)", O::notSaved, O::notCreated, 0, notCreated, 2},
      {"no desktop folder is no error", std::nullopt, O::saved, 0, "", 1},
      {"no folder at all", std::nullopt, std::nullopt, 0, "", 0},
      {"COM not initialisable", O::saved, O::saved, static_cast<std::int32_t>(kFail),
       "COM başlatılamadı", 0},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    install::testing::FakeShell shell;
    auto folder = [&](std::optional<O> o, const char* name, KnownFolder id) {
      if (!o) {
        shell.folders[id] = {0, u"", false};
        shell.failures.failFrom("SHGetKnownFolderPath(" + FakeShell::name(id) + ")", 1, kFail);
        return;
      }
      shell.folders[id] = {0, utf8ToUtf16(tmp.sub(name))};
      const std::string link = joinPath(tmp.sub(name), "dravok.lnk");
      if (*o == O::notCreated) shell.failures.failFrom(FakeShell::linkCreation(link), 1, kFail);
      if (*o == O::notSaved) shell.failures.failFrom(FakeShell::linkSave(link), 1, kFail);
    };
    folder(c.desktop, "desktop", KnownFolder::desktop);
    folder(c.programs, "programs", KnownFolder::programs);
    if (c.coInit < 0) {
      shell.failures.failFrom("CoInitializeEx", 1, static_cast<std::uint32_t>(c.coInit));
    } else {
      shell.coInitResult = c.coInit;
    }
    const Status s = Shortcuts(shell, "dravok").createShortcuts("C:\\x\\talvoren-nimbrel.exe");
    if (c.error.empty()) {
      EXPECT_TRUE(s.ok()) << c.what << ": " << s.error().message;
    } else {
      ASSERT_FALSE(s.ok()) << c.what;
      EXPECT_EQ(s.error().message, c.error) << c.what;
    }
    EXPECT_EQ(static_cast<int>(shell.saved.size()), c.saves) << c.what;
    const bool initialised = c.coInit >= 0;
    EXPECT_EQ(shell.calls.front(), "CoInitializeEx") << c.what;
    EXPECT_EQ(shell.calls.back() == "CoUninitialize", initialised)
        << c.what << ": uninitialise exactly when initialising succeeded";
  }
}

TEST(CreateShortcuts, HoldsOneThreadOfItsOwnFromInitialisationToUninitialisation) {
  TempDir tmp;
  install::testing::FakeShell shell;
  shell.folders[KnownFolder::desktop] = {0, utf8ToUtf16(tmp.sub("d"))};
  shell.folders[KnownFolder::programs] = {0, utf8ToUtf16(tmp.sub("p"))};
  ASSERT_TRUE(Shortcuts(shell, "dravok").createShortcuts("t.exe").ok());
  const auto threads = shell.comThreads();
  ASSERT_EQ(threads.size(), 4u);  // initialise, two saves, uninitialise
  for (const auto& t : threads) EXPECT_EQ(t, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(RemoveShortcuts, DeletesBothFilesAndIgnoresWhatIsMissing) {
  TempDir tmp;
  install::testing::FakeShell shell;
  shell.folders[KnownFolder::desktop] = {0, utf8ToUtf16(tmp.sub("d"))};
  shell.folders[KnownFolder::programs] = {0, utf8ToUtf16(tmp.sub("p"))};
  Shortcuts shortcuts(shell, "dravok");
  install::testing::writeFile(joinPath(tmp.sub("d"), "dravok.lnk"), "x");
  install::testing::writeFile(joinPath(tmp.sub("d"), "başka.lnk"), "x");
  shortcuts.removeShortcuts();  // the programs one is missing
  EXPECT_FALSE(std::filesystem::exists(fsPath(joinPath(tmp.sub("d"), "dravok.lnk"))));
  EXPECT_TRUE(std::filesystem::exists(fsPath(joinPath(tmp.sub("d"), "başka.lnk"))));
}

}  // namespace
}  // namespace dravok::window
