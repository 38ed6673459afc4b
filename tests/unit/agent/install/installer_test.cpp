/*
 * Runs the installer's three operations, installing, legacy cleanup and uninstalling, against real
 * files in a temporary folder and fakes for the registry, processes, shell, message boxes, clock
 * and running agent. Each test builds a Machine, seeds it with an agent version, a blocked path or
 * a planned failure, runs an operation and compares the recorded calls and exact texts. The checks
 * pin the order of an install: ask the running agent's version, stop it, copy the program, write
 * the registry entries, start the copy, make shortcuts, then tell the user. A step that fails must
 * leave no trace of the later ones, except that the apps list entry and the shortcuts may fail
 * without stopping the install.
 */
#include "agent/install/installer.h"
#include "common/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cctype>

#include "agent/install/file_ops.h"
#include "agent/install/uninstall_entry.h"
#include "common/files/app_dir.h"
#include "common/system/win_error.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::install {
namespace {

using namespace std::chrono_literals;
using testing::Box;
using testing::FakeClock;
using testing::FakeNotifier;
using testing::FakeProcesses;
using testing::FakeRegistry;
using testing::FakeRunningAgent;
using testing::FakeShell;
using testing::ProcessCall;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const char* const kUrl = "https://talvoren.com.tr/uygulama";
// The length is explicit because the bytes hold a NUL: 13 characters of text, the NUL, 0xff and
// the literal's own terminator make 16. Without it the string would end after "agent " and a copy
// that stops at a NUL would still pass.
const std::string kNewBytes = std::string("MZ new agent \0\xff", 16);
const std::string kFirstInstall =
    "Nimbrel (" + std::string(kVersion) +
    ") kuruldu ve çalışıyor.\n\nBilgisayar açıldığında kendiliğinden başlar. Kasa "
    "ekranındaki yazıcı simgesine tıklayıp fiş yazıcınızı seçin.";

// Versions around this build's own, whatever it is: major.minor.patch moved by the given steps
// (a step below zero stays at zero).
std::string around(int major, int minor, int patch) {
  // Parts that sscanf cannot read stay 0. For a build 1.7.2, around(0, -1, 12) gives 1.6.14 and
  // around(1, -100, -100) gives 2.0.0.
  int parts[3] = {0, 0, 0};
  std::sscanf(kVersion, "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
  const auto at = [](int base, int step) { return std::to_string(std::max(0, base + step)); };
  return at(parts[0], major) + "." + at(parts[1], minor) + "." + at(parts[2], patch);
}
// Kept apart from the first-install text because the installer appends it only when the shortcuts
// were made; one link that fails to save is enough to drop it.
const std::string kShortcutSentence =
    "\n\nMasaüstüne “dravok” kısayolu eklendi: uygulamayı kendi penceresinde açar.";

// Comparing against a whole vector checks the number of boxes too: a second box fails the test
// just as a wrong text does.
std::vector<Box> oneBox(const std::string& title, const std::string& text) {
  return {Box{title, text}};
}

// The previous version appears exactly as the running agent reported it, so "?" or "0.9" is
// expected unchanged in the text.
std::string updateText(const std::string& previous) {
  return "Nimbrel güncellendi: " + previous + " → " + kVersion +
         ".\n\nKasa ekranındaki yazıcı penceresinde “Yenile”ye basın.";
}

// A downloaded program, an application folder, desktop and programs folders, and an Edge, all
// below one temporary folder.
struct Machine {
  // Must stay the first member: members are initialised in declaration order, and the paths below
  // are built from it.
  TempDir tmp;
  std::string appDir = joinPath(joinPath(tmp.sub("Local"), "Talvoren"), "Nimbrel");
  std::string target = joinPath(appDir, "talvoren-nimbrel.exe");
  std::string desktopLink = joinPath(tmp.sub("Desktop"), "dravok.lnk");
  std::string programsLink = joinPath(tmp.sub("Programs"), "dravok.lnk");
  std::string edge =
      joinPath(joinPath(joinPath(joinPath(tmp.sub("pf86"), "Microsoft"), "Edge"), "Application"),
               "msedge.exe");
  FakeRunningAgent agent;
  FakeRegistry registry;
  FakeProcesses processes;
  FakeShell shell;
  FakeNotifier notifier;
  FakeClock clock;
  window::Shortcuts shortcuts{shell, "dravok"};
  // The lambda keeps a pointer to this Machine, so a Machine must not be copied or moved. It
  // answers for one variable name and gives an empty string for others, which points the browser
  // search at the file under pf86 instead of the real system's folders.
  window::AppWindow window{shell, processes,
                           [this](const char* name) {
                             return std::string(name) == "ProgramFiles(x86)" ? tmp.sub("pf86")
                                                                             : std::string();
                           },
                           appDir, kUrl};

  // Creates what a user's computer already has. The application folder is not made here, so a
  // first install has to create it by itself.
  Machine() {
    std::filesystem::create_directories(tmp.path() / "Desktop");
    std::filesystem::create_directories(tmp.path() / "Programs");
    shell.folders[window::KnownFolder::desktop] = {0, utf8ToUtf16(tmp.sub("Desktop"))};
    shell.folders[window::KnownFolder::programs] = {0, utf8ToUtf16(tmp.sub("Programs"))};
    writeFile(edge, "MZ edge");
  }

  // A program as downloaded, in a folder of its own.
  std::string download(const std::string& name) {
    // The folder name has a letter outside ASCII, so each install from here also exercises the
    // UTF-8 path handling. Downloading the same name again rewrites the same file.
    const std::string path = joinPath(tmp.sub("İndirilenler"), name);
    writeFile(path, kNewBytes);
    return path;
  }

  // Each call builds a new Installer over the same fakes, so a second run sees what the first one
  // left, as a program started again would. The running path decides whether the program counts as
  // a download or as the installed copy.
  Installer installer(const std::string& running) {
    return Installer(InstallContext{running, appDir, "dravok", agent, registry, processes,
                                    shortcuts, window, notifier, clock});
  }

  std::optional<std::string> runValue() const { return registry.text("TalvorenNimbrel"); }
  // The entry in the list of installed apps: what it runs to uninstall, nullopt when absent.
  std::optional<std::string> uninstallValue() const {
    return registry.text("UninstallString", kUninstallKey);
  }
  // The registry holds one command line, so the path is quoted to survive spaces; a process start
  // takes the path and its arguments apart and has no quotes.
  std::string expectedUninstallValue() const { return "\"" + target + "\" --durdur --kaldir"; }
  std::string expectedRunValue() const { return "\"" + target + "\" --sessiz"; }
  bool exists(const std::string& path) const { return std::filesystem::exists(fsPath(path)); }
  ProcessCall startOfInstalledCopy() const { return {"start", target, {"--sessiz"}}; }
};

// The fake agent reports no version unless a test sets one, which makes this a first install: the
// version is asked once and stopRunning is not called.
TEST(EnsureInstalled, FirstInstallCopiesRegistersStartsMakesShortcutsAndTells) {
  Machine m;
  const auto outcome = m.installer(m.download("nimbrel-kurulum.exe")).ensureInstalled();
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_TRUE(outcome->endProcess);
  EXPECT_EQ(readFile(m.target), kNewBytes);
  EXPECT_EQ(m.runValue(), m.expectedRunValue());
  EXPECT_EQ(m.uninstallValue(), m.expectedUninstallValue());
  EXPECT_EQ(m.registry.text("InstallLocation", kUninstallKey), m.appDir);
  EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()});
  EXPECT_TRUE(m.exists(m.desktopLink));
  EXPECT_TRUE(m.exists(m.programsLink));
  ASSERT_EQ(m.shell.saved.size(), 2u);
  EXPECT_EQ(m.shell.saved[0], window::shortcutProperties(m.target, "dravok"));
  EXPECT_EQ(m.agent.calls, std::vector<std::string>{"runningVersion"}) << "nothing to stop";
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", kFirstInstall + kShortcutSentence));
  EXPECT_TRUE(m.clock.sleeps.empty());
}

TEST(EnsureInstalled, FirstInstallWithoutShortcutsLeavesTheShortcutSentenceOut) {
  Machine m;
  // Fails from the first save of the programs link on; the desktop link is not made to fail, so a
  // partial success must also leave the sentence out.
  m.shell.failures.failFrom(FakeShell::linkSave(m.programsLink), 1,
                            Error{"E_ACCESSDENIED", 0x80070005});
  const auto outcome = m.installer(m.download("nimbrel-kurulum.exe")).ensureInstalled();
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->endProcess) << "shortcut errors do not undo the install";
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", kFirstInstall));
  EXPECT_EQ(m.runValue(), m.expectedRunValue());
}

// The edition is read from the file name: "masaustu" anywhere in it, in either case of its ASCII
// letters. A dash inside the word or the Turkish "ü" breaks the match, and such a file installs
// with the usual box.
TEST(EnsureInstalled, DesktopEditionOpensTheWindowInsteadOfTheBoxOnAFirstInstallOnly) {
  struct Case {
    std::string name;
    bool desktop;
  };
  const Case cases[] = {{"nimbrel-masaustu.exe", true},
                        {"Nimbrel-MASAUSTU.EXE", true},
                        {"MasaUstuKasa.exe", true},
                        {"nimbrel-masa-ustu.exe", false},
                        {"nimbrel-masaüstü.exe", false}};
  for (const auto& c : cases) {
    Machine m;
    const auto outcome = m.installer(m.download(c.name)).ensureInstalled();
    ASSERT_TRUE(outcome.ok()) << c.name;
    EXPECT_TRUE(outcome->endProcess) << c.name;
    EXPECT_EQ(readFile(m.target), kNewBytes) << c.name;
    if (c.desktop) {
      EXPECT_TRUE(m.notifier.boxes.empty()) << c.name;
      // ASSERT, because the next lines index both calls. The installed copy has to be started
      // before the window is opened.
      ASSERT_EQ(m.processes.calls.size(), 2u) << c.name;
      EXPECT_EQ(m.processes.calls[0], m.startOfInstalledCopy());
      EXPECT_EQ(m.processes.calls[1].program, m.edge) << c.name;
    } else {
      EXPECT_EQ(m.notifier.boxes.size(), 1u) << c.name;
      EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()}) << c.name;
    }
  }
  // An update tells the user in every edition.
  Machine m;
  // This counts as an update only while the build itself is 1.6.0 or later; an older build would
  // refuse to replace that agent.
  m.agent.version = "1.6.0";
  ASSERT_TRUE(m.installer(m.download("nimbrel-masaustu.exe")).ensureInstalled().ok());
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", updateText("1.6.0")));
  EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()});
}

TEST(EnsureInstalled, UpdateStopsTheOlderOrUnversionedAgentAndReplacesItsCopy) {
  const std::string ours = kVersion;
  // The same version, none, an older minor with a larger patch, ours without its patch and with
  // a suffix, and a much older one.
  const std::string ourMinor = ours.substr(0, ours.rfind('.'));
  // The literals are wrapped in std::string because a braced list in a range-for needs one element
  // type. For a build 1.7.2 the versions are 1.7.2, ?, 1.6.14, 1.7, 1.7.2-rc1 and 0.9; the equal
  // one is replaced too, so running the same download again repairs an install.
  for (const std::string& version :
       {ours, std::string("?"), around(0, -1, 12), ourMinor, ours + "-rc1", std::string("0.9")}) {
    Machine m;
    writeFile(m.target, "old agent");
    m.agent.version = version;
    const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
    ASSERT_TRUE(outcome.ok()) << version;
    EXPECT_TRUE(outcome->endProcess);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(m.agent.calls, (std::vector<std::string>{"runningVersion", "stopRunning"}))
        << version;
    EXPECT_EQ(readFile(m.target), kNewBytes) << version;
    EXPECT_EQ(m.runValue(), m.expectedRunValue());
    EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()});
    EXPECT_TRUE(m.exists(m.desktopLink));
    EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", updateText(version))) << version;
  }
}

// Nothing of the install is touched: the installed copy, the entry, the shortcuts.
void expectUntouched(const Machine& m, const std::string& what) {
  // The caller must have written "installed agent" to the target first. The message boxes are not
  // checked here, since the cases that use this helper do show one.
  EXPECT_EQ(readFile(m.target), "installed agent") << what;
  EXPECT_TRUE(m.registry.calls.empty()) << what;
  EXPECT_TRUE(m.processes.calls.empty()) << what;
  EXPECT_TRUE(m.shell.calls.empty()) << what;
  EXPECT_FALSE(m.exists(m.target + ".yeni")) << what;
}

TEST(EnsureInstalled, NewerAgentIsRefusedAndNothingChanges) {
  // A patch, a minor with two digits more (numeric, not textual), a major, and far ahead.
  for (const std::string& version :
       {around(0, 0, 1), around(0, 10, 0), around(1, -100, -100), around(90, 0, 0)}) {
    Machine m;
    writeFile(m.target, "installed agent");
    m.agent.version = version;
    const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->endProcess);
    EXPECT_EQ(m.agent.calls, std::vector<std::string>{"runningVersion"}) << "not stopped";
    // Boxes about a refusal or a failure carry another title than those about success, so the two
    // title literals are not interchangeable.
    EXPECT_EQ(m.notifier.boxes, oneBox("Talvoren Nimbrel", "Bilgisayarda daha yeni bir Nimbrel (" +
                                                               version + ") çalışıyor; bu dosya (" +
                                                               kVersion + ") kurulmadı."));
    expectUntouched(m, version);
  }
}

TEST(EnsureInstalled, OldAgentThatCannotBeStoppedIsToldAndNothingChanges) {
  Machine m;
  writeFile(m.target, "installed agent");
  m.agent.version = "1.6.0";
  // The stop comes before the copy, so a failure here can still leave everything as it was. The
  // error's own text is not shown; the user gets instructions instead.
  m.agent.failures.failFrom("stopRunning", 1, Error{"still running"});
  const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->endProcess);
  EXPECT_EQ(m.notifier.boxes,
            oneBox("Talvoren Nimbrel",
                   "Çalışan eski Nimbrel (1.6.0) kapatılamadı.\n\nGörev Yöneticisi → Ayrıntılar'da "
                   "“talvoren-nimbrel.exe” işlemini sonlandırıp bu dosyayı yeniden çalıştırın."));
  expectUntouched(m, "not stopped");
}

TEST(EnsureInstalled, CopyIsTriedFifteenTimes300msApartThenToldWithTheLastError) {
  Machine m;
  // A folder with content where the installed copy belongs can be neither deleted nor replaced.
  writeFile(joinPath(m.target, "inside"), "x");
  const std::string running = m.download("dravok.exe");
  const auto outcome = m.installer(running).ensureInstalled();
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->endProcess);
  // Fifteen attempts have fourteen pauses between them, 4.2 seconds in all, and none after the
  // last. The fake clock only records them.
  EXPECT_EQ(m.clock.sleeps, std::vector<std::chrono::milliseconds>(14, 300ms));
  // The system's error text differs between platforms, so the test makes the same copy fail once
  // more and expects that message in the box.
  const Status again = copyFile(running, m.target);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(m.notifier.boxes,
            oneBox("Talvoren Nimbrel", "Nimbrel kurulamadı: " + again.error().message +
                                           "\n\nKurulum klasörü: " + m.appDir));
  EXPECT_TRUE(m.registry.calls.empty());
  EXPECT_TRUE(m.processes.calls.empty());
  EXPECT_TRUE(m.shell.calls.empty());
}

TEST(EnsureInstalled, CopyThatSucceedsOnALaterAttemptGoesOn) {
  Machine m;
  writeFile(joinPath(m.target, "inside"), "x");
  // The count starts at 1, so the folder disappears in the third pause and the fourth attempt
  // succeeds: three sleeps in total.
  m.clock.onSleep = [&](int count) {
    // The old agent lets go of its file after the third pause.
    if (count == 3) std::filesystem::remove_all(fsPath(m.target));
  };
  m.agent.version = kVersion;
  const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(m.clock.sleeps.size(), 3u);
  EXPECT_EQ(readFile(m.target), kNewBytes);
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", updateText(kVersion)));
}

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which UTF-8 bytes become
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(EnsureInstalled, InstalledCopyStartedFromItsOwnPlaceOnlyRenewsItsEntry) {
  Machine m;
  writeFile(m.target, "installed agent");
  const std::string sep(1, kPathSeparator);
  const std::string dir = m.appDir;
  // Spellings of one path: other case, doubled separators, "." and "..". The folder "x" is not
  // created, so the match must not depend on it being there.
  const std::string variants[] = {
      m.target,
      upper(m.target),
      dir + sep + sep + "talvoren-nimbrel.exe",
      dir + sep + "." + sep + "Talvoren-Nimbrel.EXE",
      dir + sep + "x" + sep + ".." + sep + sep + "talvoren-nimbrel.exe",
  };
  for (const auto& running : variants) {
    // A fresh registry proves that this variant wrote the values itself. Boxes and process calls
    // are not cleared, since they must stay empty throughout the loop.
    m.registry = FakeRegistry{};
    m.agent.calls.clear();
    const auto outcome = m.installer(running).ensureInstalled();
    ASSERT_TRUE(outcome.ok()) << running;
    EXPECT_FALSE(outcome->endProcess) << running << ": the installed copy goes on to serve";
    EXPECT_EQ(m.runValue(), m.expectedRunValue()) << running;
    EXPECT_EQ(m.uninstallValue(), m.expectedUninstallValue()) << running;
    EXPECT_TRUE(m.agent.calls.empty()) << running;
    EXPECT_TRUE(m.notifier.boxes.empty()) << running;
    EXPECT_TRUE(m.processes.calls.empty()) << running;
    EXPECT_EQ(readFile(m.target), "installed agent") << running;
  }
  // A failing entry does not stop the installed copy either.
  m.registry = FakeRegistry{};
  m.registry.failures.failFrom("RegCreateKeyExW", 1, 5u);
  const auto outcome = m.installer(m.target).ensureInstalled();
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome->endProcess);
}

// Unlike a refusal or a failed copy, which show a box and end the process, these failures come
// back as an error without a box. An empty program path is rejected before the running agent is
// even asked.
TEST(EnsureInstalled, ErrorsAfterTheCopyLetThisProcessServe) {
  {
    Machine m;
    const auto outcome = m.installer("").ensureInstalled();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "çalışan programın yolu alınamadı");
    EXPECT_TRUE(m.agent.calls.empty());
    EXPECT_FALSE(m.exists(m.target));
  }
  {
    Machine m;
    m.registry.failures.failFrom("RegSetValueExW", 1, 5u);
    const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "açılışta başlatma ayarlanamadı (" + winErrorText(5) + ")");
    EXPECT_TRUE(m.processes.calls.empty()) << "not started without its entry";
    EXPECT_TRUE(m.notifier.boxes.empty());
  }
  {
    Machine m;
    // The logon entry is written before the start and is not rolled back when the start fails.
    m.processes.failures.failFrom("start", 1, Error{"başlatılamadı: " + m.target});
    const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "başlatılamadı: " + m.target);
    EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()});
    EXPECT_EQ(m.runValue(), m.expectedRunValue());
    EXPECT_TRUE(m.shell.calls.empty()) << "no shortcuts to a copy that does not run";
    EXPECT_TRUE(m.notifier.boxes.empty());
  }
}

// The list of installed apps is the user's way to remove it, not a condition of running: an
// entry that cannot be written leaves the install as it is, told as a first install.
TEST(EnsureInstalled, AnAppsListEntryThatCannotBeWrittenDoesNotStopTheInstall) {
  Machine m;
  m.registry.failures.failFrom("RegSetValueExW", 2, 5u);  // the first is the logon start's
  const auto outcome = m.installer(m.download("dravok.exe")).ensureInstalled();
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_TRUE(outcome->endProcess);
  EXPECT_EQ(m.runValue(), m.expectedRunValue());
  EXPECT_EQ(m.processes.calls, std::vector<ProcessCall>{m.startOfInstalledCopy()});
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel", kFirstInstall + kShortcutSentence));
}

TEST(CleanupLegacy, RemovesTheEntryTheShortcutsAndTheInstalledCopy) {
  Machine m;
  ASSERT_TRUE(m.installer(m.download("dravok.exe")).ensureInstalled().ok());
  ASSERT_TRUE(m.exists(m.desktopLink));
  // A witness that cleanup deletes the installed program alone and not the folder around it.
  writeFile(joinPath(m.appDir, "ayarlar.json"), "{}");
  m.installer(m.download("dravok.exe")).cleanupLegacy();
  EXPECT_FALSE(m.runValue().has_value());
  EXPECT_FALSE(m.uninstallValue().has_value());
  EXPECT_FALSE(m.exists(m.desktopLink));
  EXPECT_FALSE(m.exists(m.programsLink));
  EXPECT_FALSE(m.exists(m.target));
  EXPECT_TRUE(m.exists(joinPath(m.appDir, "ayarlar.json"))) << "the rest of the folder stays";
  EXPECT_TRUE(m.clock.sleeps.empty());

  // Nothing there: no error, no waiting.
  m.installer(m.download("dravok.exe")).cleanupLegacy();
  EXPECT_TRUE(m.clock.sleeps.empty());
}

TEST(CleanupLegacy, InstalledCopyThatStaysIsTriedTenTimes300msApart) {
  Machine m;
  writeFile(joinPath(m.target, "inside"), "x");
  m.installer(m.download("dravok.exe")).cleanupLegacy();
  // Ten attempts have nine pauses between them.
  EXPECT_EQ(m.clock.sleeps, std::vector<std::chrono::milliseconds>(9, 300ms));
}

TEST(Uninstall, RemovesEntryAndShortcutsKeepsTheAgentAndTellsWhichFolderToDelete) {
  Machine m;
  ASSERT_TRUE(m.installer(m.download("dravok.exe")).ensureInstalled().ok());
  // Drops the records of the install so that the checks below see only what uninstalling did. The
  // registry and files stay, as they are what it has to remove.
  m.notifier.boxes.clear();
  m.agent.calls.clear();
  m.processes.calls.clear();
  ASSERT_TRUE(m.uninstallValue().has_value());
  m.installer(m.download("dravok.exe")).uninstall();
  EXPECT_FALSE(m.runValue().has_value());
  EXPECT_EQ(m.registry.keys.count(kUninstallKey), 0u) << "the list of installed apps forgets it";
  EXPECT_FALSE(m.exists(m.desktopLink));
  EXPECT_FALSE(m.exists(m.programsLink));
  EXPECT_TRUE(m.exists(m.target));
  EXPECT_TRUE(m.agent.calls.empty()) << "the running agent is left alone";
  EXPECT_TRUE(m.processes.calls.empty());
  EXPECT_EQ(m.notifier.boxes, oneBox("dravok Nimbrel",
                                     "Açılışta başlatma ve kısayollar kaldırıldı. Ajanı tamamen "
                                     "kaldırmak için şu klasörü silebilirsiniz:\n" +
                                         m.appDir));
}

}  // namespace
}  // namespace dravok::install
