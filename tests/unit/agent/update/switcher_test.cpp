// The switch as the old agent runs it, on fake files, copies and hand-over: the installed copy
// is never touched, the new copy is started from beside it and watched, and one that does not
// come up is ended and its file removed while this agent serves again.
#include "agent/update/switcher.h"

#include <gtest/gtest.h>

#include "agent/update/crypto.h"
#include "tests/unit/agent/update/fake_switch.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;
using Kind = SwitchOutcome::Kind;
using Strings = std::vector<std::string>;

const SwitchPaths kPaths{"C:\\N\\talvoren-nimbrel.exe", "C:\\N\\talvoren-nimbrel.exe.yeni",
                         "C:\\N\\talvoren-nimbrel.exe.eski"};
const std::string kDownload = "C:\\N\\guncelleme\\talvoren-nimbrel.exe";
const std::string kOld = "eski program";
const std::string kNew = "yeni program, 1.8.0";

Release release() {
  Release r;
  r.version = "1.8.0";
  r.length = kNew.size();
  r.hashes = {{"sha256", sha256Hex(kNew)}, {"sha512", sha512Hex(kNew)}};
  return r;
}

struct Rig {
  Rig() {
    files.files[kPaths.installed] = kOld;
    files.running.insert(kPaths.installed);
    files.files[kDownload] = kNew;
  }
  SwitchOutcome run(int attempts = 1) {
    Switcher switcher({.paths = kPaths,
                       .files = files,
                       .starter = starter,
                       .handover = handover,
                       .pingVersion =
                           [this] {
                             ++pings;
                             return onPing ? onPing(pings) : std::string();
                           },
                       .clock = clock,
                       .log = [this](std::string_view line) { log.emplace_back(line); },
                       .runningVersion = "1.7.0"});
    return switcher.run(release(), kDownload, attempts, [this](const SwitchNote& note) -> Status {
      if (auto failed = noteFailures.record("note")) return *failed;
      notes.push_back(note);
      return {};
    });
  }
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const auto& n : notes) {
      out.push_back(n.version + (n.phase == SwitchNote::Phase::trial ? " trial" : " confirmed") +
                    " " + std::to_string(n.attempts));
    }
    return out;
  }

  FakeSwitchFiles files;
  FakeStarter starter{files};
  FakeHandover handover;
  dravok::testing::FakeClock clock;
  dravok::testing::FakeFailures noteFailures;
  std::function<std::string(int)> onPing;
  int pings = 0;
  std::vector<SwitchNote> notes;
  Strings log;
};

TEST(Switcher, AHealthyCopyIsConfirmedAndThisAgentEnds) {
  Rig rig;
  // Nothing answers at first, then the new copy does.
  rig.onPing = [](int n) { return n < 3 ? std::string() : std::string("1.8.0"); };
  const SwitchOutcome outcome = rig.run(2);
  EXPECT_EQ(outcome.kind, Kind::switched) << outcome.message;
  EXPECT_EQ(rig.handover.calls, (Strings{"hold", "stopServing", "letDevicesGo", "endProcess"}));
  ASSERT_EQ(rig.starter.started.size(), 1u);
  EXPECT_EQ(rig.starter.started[0].program, kPaths.next);
  EXPECT_EQ(rig.starter.started[0].args, Strings{"--sessiz"});
  EXPECT_EQ(rig.phases(), (Strings{"1.8.0 trial 2", "1.8.0 confirmed 2"}));
  // The installed copy stays as it was: the new copy takes its name by itself.
  EXPECT_EQ(rig.files.files.at(kPaths.installed), kOld);
  EXPECT_EQ(rig.files.files.at(kPaths.next), kNew);
  EXPECT_EQ(rig.files.ops, Strings{"write " + kPaths.next});
  EXPECT_FALSE(*rig.starter.killed);
}

// Each way a new copy fails to come up: it is ended, its file removed, the devices and the port
// taken back, and the version is the release's fault.
TEST(Switcher, ACopyThatDoesNotComeUpIsEndedAndThisAgentServesAgain) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"ends at once", [](Rig& r) { *r.starter.ended = true; },
       "1.8.0 başladıktan hemen sonra kapandı"},
      {"crashes after a while",
       [](Rig& r) {
         r.onPing = [&r](int n) {
           if (n == 5) *r.starter.ended = true;
           return std::string();
         };
       },
       "1.8.0 başladıktan hemen sonra kapandı"},
      {"never answers", [](Rig&) {}, "1.8.0 60 sn içinde sağlıklı yanıt vermedi"},
      {"answers with another version",
       [](Rig& r) { r.onPing = [](int) { return std::string("1.7.0"); }; },
       "1.8.0 60 sn içinde sağlıklı yanıt vermedi (yanıtlayan sürüm: 1.7.0)"},
      {"cannot be started",
       [](Rig& r) { r.starter.failures.fail("start", 1, Error{"geçerli bir uygulama değil"}); },
       "1.8.0 başlatılamadı: geçerli bir uygulama değil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.arrange(rig);
    const auto began = rig.clock.now();
    const SwitchOutcome outcome = rig.run();
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_EQ(outcome.message, c.message);
    // No copy runs on from the release's file.
    EXPECT_EQ(rig.files.running, std::set<std::string>{kPaths.installed});
    EXPECT_EQ(rig.handover.calls, (Strings{"hold", "stopServing", "letDevicesGo", "takeDevicesBack",
                                           "serveAgain", "release"}));
    EXPECT_EQ(rig.phases(), Strings{"1.8.0 trial 1"});
    EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
    EXPECT_EQ(rig.files.files.at(kPaths.installed), kOld);
    // Watched for its minute and not beyond.
    EXPECT_LE(rig.clock.now() - began, 60s + 500ms);
    EXPECT_EQ(rig.log.back(), "güncelleme geri alındı: " + c.message + "; 1.7.0 yeniden hizmette");
  }
}

// A killed copy's file comes free a moment after it has ended: its removal is tried again.
TEST(Switcher, TheFileOfAKilledCopyIsRemovedOnceItIsFree) {
  Rig rig;
  rig.onPing = [](int) { return std::string(); };
  // The file is still held for the first two tries after the kill.
  rig.files.failures.fail("remove", 1, Error{"kullanımda"});
  rig.files.failures.fail("remove", 2, Error{"kullanımda"});
  const SwitchOutcome outcome = rig.run();
  EXPECT_EQ(outcome.kind, Kind::failed);
  EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
}

TEST(Switcher, NothingIsTriedWhenTheTillIsBusyOrAFileCannotBeWritten) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> arrange;
    Kind kind;
    std::string message;
    Strings calls;
  };
  const Case cases[] = {
      {"busy at the gate",
       [](Rig& r) {
         r.handover.busy = "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.";
       },
       Kind::postponed,
       "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.",
       {"hold", "release"}},
      {"download spoiled on the disk",
       [](Rig& r) { r.files.files[kDownload] = "yeni program, 1.8.1"; },
       Kind::refused,
       "indirilen güncelleme bozulmuş; yeniden indirilecek: ",
       {}},
      {"no room for the release",
       [](Rig& r) { r.files.failures.fail("write", 1, Error{"disk dolu"}); },
       Kind::refused,
       "yeni sürüm dosyası yazılamadı: disk dolu",
       {}},
      {"state not written",
       [](Rig& r) { r.noteFailures.fail("note", 1, Error{"salt okunur"}); },
       Kind::refused,
       "güncelleme durumu yazılamadı: salt okunur",
       {"hold", "release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.arrange(rig);
    const SwitchOutcome outcome = rig.run();
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(rig.handover.calls, c.calls);
    EXPECT_TRUE(rig.starter.started.empty());
    EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
    EXPECT_EQ(rig.files.files.at(kPaths.installed), kOld);
  }
  // The spoiled download is removed, to be fetched again.
  Rig spoiled;
  spoiled.files.files[kDownload] = "başka";
  (void)spoiled.run();
  EXPECT_EQ(spoiled.files.files.count(kDownload), 0u);
}

// Unconfirmed, a healthy copy would never take the installed name: it is ended instead, and the
// release is not to blame.
TEST(Switcher, AHealthyCopyThatCannotBeConfirmedIsEnded) {
  Rig rig;
  rig.onPing = [](int) { return std::string("1.8.0"); };
  rig.noteFailures.fail("note", 2, Error{"salt okunur"});
  const SwitchOutcome outcome = rig.run();
  EXPECT_EQ(outcome.kind, Kind::refused);
  EXPECT_TRUE(*rig.starter.killed);
  EXPECT_EQ(rig.handover.calls.back(), "release");
  EXPECT_EQ(std::count(rig.handover.calls.begin(), rig.handover.calls.end(), "endProcess"), 0);
  EXPECT_EQ(rig.files.files.count(kPaths.next), 0u);
}

}  // namespace
}  // namespace dravok::update
