// What each start does about a switch: a copy on trial takes the installed name only once
// confirmed, by one rename, keeping the old copy whole beside; any other start clears what an
// interrupted switch left, and the installed copy is always a whole program meanwhile.
#include "agent/update/settler.h"

#include <gtest/gtest.h>

#include "agent/update/update_state.h"
#include "common/files/platform.h"
#include "tests/unit/agent/update/fake_switch.h"
#include "tests/unit/agent/update/feed_fixtures.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Phase = SwitchNote::Phase;

const SwitchPaths kPaths{"C:\\N\\talvoren-nimbrel.exe", "C:\\N\\talvoren-nimbrel.exe.yeni",
                         "C:\\N\\talvoren-nimbrel.exe.eski"};
const std::string kOld = "1.7.0 programı";
const std::string kNew = "1.8.0 programı";

struct Rig {
  explicit Rig(std::string exe, std::string version = "1.8.0") {
    files.files[kPaths.installed] = kOld;
    files.files[kPaths.next] = kNew;
    state.installId = *installIdFromHex("00112233445566778899aabbccddeeff");
    settler = std::make_unique<Settler>(
        SettleParts{.paths = kPaths,
                    .exePath = std::move(exe),
                    .version = std::move(version),
                    .files = files,
                    .store = store,
                    .clock = clock,
                    .log = [this](std::string_view line) { log.emplace_back(line); }});
  }
  void note(Phase phase, std::string version = "1.8.0", int attempts = 1) {
    state.switching = SwitchNote{std::move(version), "1.7.0", phase, attempts};
    (void)writeUpdateState(store, state);
  }
  UpdateState stored() {
    return readUpdateState(store, [](std::string_view) {});
  }

  FakeSwitchFiles files;
  MemoryStore store;
  dravok::testing::FakeClock clock;
  UpdateState state;
  Strings log;
  std::unique_ptr<Settler> settler;
};

TEST(Settler, ACopyOnTrialTakesTheInstalledNameOnceConfirmed) {
  Rig rig("c:\\n\\TALVOREN-NIMBREL.EXE.YENI");  // as the system may spell its path
  rig.note(Phase::confirmed);
  rig.files.running = {kPaths.next};
  rig.settler->settle();
  EXPECT_EQ(rig.files.ops, (Strings{"write " + kPaths.previous,
                                    "rename " + kPaths.next + " " + kPaths.installed}));
  EXPECT_EQ(rig.files.files.at(kPaths.installed), kNew);
  EXPECT_EQ(rig.files.files.at(kPaths.previous), kOld);
  EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
  const UpdateState after = rig.stored();
  EXPECT_FALSE(after.switching);
  EXPECT_EQ(after.outcome, "güncellendi: 1.7.0 → 1.8.0");
  EXPECT_EQ(rig.log.back(), "güncelleme tamamlandı: 1.7.0 → 1.8.0");
  // The old copy goes once this one has served a minute.
  EXPECT_TRUE(rig.settler->previousWaits());
  rig.settler->removePrevious();
  EXPECT_EQ(rig.files.files.count(kPaths.previous), 0u);
}

// The old agent confirms and then ends: its file is in use until it has, and the name is taken
// as soon as it is free.
TEST(Settler, TheNameIsTakenOnceTheOldAgentHasEnded) {
  Rig rig(kPaths.next);
  rig.files.running = {kPaths.installed, kPaths.next};
  // The trial waits for the confirmation, which comes after a few looks.
  int looks = 0;
  rig.clock.onSleep = [&](int) {
    if (++looks == 3) rig.note(Phase::confirmed);
    if (looks == 8) rig.files.running.erase(kPaths.installed);
  };
  rig.settler->settle();
  EXPECT_EQ(rig.files.files.at(kPaths.installed), kNew);
  EXPECT_FALSE(rig.stored().switching);
}

TEST(Settler, AnUnconfirmedCopyLeavesTheInstalledCopyAlone) {
  struct Case {
    const char* name;
    std::optional<Phase> phase;
    std::string version;
  };
  const Case cases[] = {
      {"no word from the old agent", Phase::trial, "1.8.0"},
      {"the note is of another version", Phase::confirmed, "1.9.0"},
      {"no note", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kPaths.next);
    if (c.phase) rig.note(*c.phase, c.version);
    const auto began = rig.clock.now();
    rig.settler->settle();
    EXPECT_TRUE(rig.files.ops.empty());
    EXPECT_EQ(rig.files.files.at(kPaths.installed), kOld);
    EXPECT_GE(rig.clock.now() - began, 180s);
    EXPECT_EQ(rig.log.back(),
              "güncelleme: 1.8.0 onaylanmadı; kurulu kopya değiştirilmedi, bu kopya yerinden "
              "çalışmayı sürdürüyor");
  }
}

// A start of the installed copy after a power cut or a killed agent at each step of a switch.
TEST(Settler, AnyOtherStartClearsWhatAnInterruptedSwitchLeft) {
  struct Case {
    const char* name;
    std::string runningVersion;
    std::optional<Phase> phase;
    std::optional<Phase> phaseAfter;  // nothing: cleared
    std::string outcome;
  };
  const Case cases[] = {
      // The release was written beside; the old agent went before or during the trial: the
      // attempt stays counted.
      {"cut short during the trial", "1.7.0", Phase::trial, Phase::interrupted, ""},
      {"seen again after that", "1.7.0", Phase::interrupted, Phase::interrupted, ""},
      // Confirmed, but the new copy went before it took the name: nothing against it.
      {"confirmed, the name not taken", "1.7.0", Phase::confirmed, std::nullopt, ""},
      // The new copy took the name and went before it cleared the note.
      {"the name taken", "1.8.0", Phase::confirmed, std::nullopt, "güncellendi: 1.7.0 → 1.8.0"},
      {"no switch", "1.7.0", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kPaths.installed, c.runningVersion);
    rig.files.running = {kPaths.installed};
    if (c.phase) rig.note(*c.phase, "1.8.0", 2);
    rig.settler->settle();
    const UpdateState after = rig.stored();
    EXPECT_EQ(after.switching.has_value(), c.phaseAfter.has_value());
    if (after.switching && c.phaseAfter) {
      EXPECT_EQ(after.switching->phase, *c.phaseAfter);
      EXPECT_EQ(after.switching->attempts, 2);
    }
    EXPECT_EQ(after.outcome, c.outcome);
    // The release's file that never took over is removed; the installed copy is untouched.
    EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
    EXPECT_EQ(rig.files.files.at(kPaths.installed), kOld);
  }
}

// A copy on trial still running from the release's file (its old agent was killed) keeps it.
TEST(Settler, AReleaseFileInUseIsLeftAndSaidSo) {
  Rig rig(kPaths.installed, "1.7.0");
  rig.files.running = {kPaths.installed, kPaths.next};
  rig.settler->settle();
  EXPECT_EQ(rig.files.files.count(kPaths.next), 1u);
  EXPECT_EQ(rig.log.back(),
            "güncelleme: " + kPaths.next + " silinemedi: kullanımda: " + kPaths.next);
}

TEST(Settler, OnTrialOnlyFromTheReleasesFileBesideTheInstalledCopy) {
  const std::string sep(1, kPathSeparator);
  const SwitchPaths here = switchPathsIn("C:" + sep + "N");
  EXPECT_TRUE(onTrial(here, "C:" + sep + "N" + sep + "." + sep + "talvoren-nimbrel.exe.yeni"));
  EXPECT_TRUE(onTrial(kPaths, "c:\\n\\Talvoren-Nimbrel.exe.YENI"));
  EXPECT_FALSE(onTrial(kPaths, kPaths.installed));
  EXPECT_FALSE(onTrial(kPaths, "C:\\Downloads\\talvoren-nimbrel.exe.yeni"));
  EXPECT_FALSE(onTrial(kPaths, ""));
}

}  // namespace
}  // namespace dravok::update
