// The updater's decisions step by step on a fake clock, over feeds that python-tuf wrote: which
// release it takes and when, what it leaves, when it switches, and what it keeps in durum.json.
#include "agent/update/updater.h"

#include <gtest/gtest.h>

#include "agent/update/crypto.h"
#include "common/files/whole_file.h"
#include "tests/unit/agent/update/updater_rig.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Kind = SwitchOutcome::Kind;

TEST(Updater, ChecksFirstAfterItsDelayThenDownloadsAndVerifiesTheRelease) {
  UpdaterRig rig;
  // The rig's first check is due at 5 min. This turn comes a millisecond early, and the next step
  // of 1 ms lands exactly on the due time, which must be enough.
  rig.at(5min - 1ms);
  EXPECT_TRUE(rig.client.feed.requests.empty());
  EXPECT_EQ(rig.updater->view().state, "idle");

  rig.idle.quiet = 0s;  // not idle yet: the release only waits
  rig.at(1ms);
  const UpdateView v = rig.updater->view();
  EXPECT_EQ(v.state, "waiting_idle");
  EXPECT_EQ(v.available, "1.8.0");
  EXPECT_EQ(v.lastCheck, "2030-01-01T01:00:00Z");
  EXPECT_EQ(v.error, std::nullopt);
  // The download does not wait for an idle till; only the switch does.
  ASSERT_TRUE(rig.download());
  EXPECT_EQ(sha256Hex(*rig.download()), scenario("fresh_install").sha256);
  EXPECT_TRUE(rig.runner.runs.empty());
  // The result must be in durum.json as well as in the view, so that it outlasts the process.
  const UpdateState kept = rig.stored();
  EXPECT_EQ(kept.lastCheck, "2030-01-01T01:00:00Z");
  EXPECT_EQ(kept.outcome, "1.8.0 indirildi ve doğrulandı; kasa boşta kalınca kurulacak");
}

TEST(Updater, AReleaseItMayNotTakeIsLeftWithItsReason) {
  struct Case {
    const char* name;
    const char* installId;
    Strings bad;
    std::string running;
    std::string outcome;
  };
  // The last case needs versions compared number by number: as text "1.10.0" sorts before "1.8.0",
  // and the till would go back to the older release.
  const Case cases[] = {
      {"not in the rollout yet",
       kOutOfRollout,
       {},
       "1.7.0",
       "1.8.0 yayımlandı; bu kasa henüz sırada değil (%30)"},
      {"marked bad",
       kInRollout,
       {"1.8.0"},
       "1.7.0",
       "1.8.0 daha önce sağlıklı başlamadı; alınmıyor"},
      {"not newer", kInRollout, {}, "1.8.0", "güncel: 1.8.0 (beslemedeki sürüm 1.8.0)"},
      {"older", kInRollout, {}, "1.10.0", "güncel: 1.10.0 (beslemedeki sürüm 1.8.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterRig rig("fresh_install", c.installId, c.bad, c.running);
    rig.at(5min);
    const UpdateView v = rig.updater->view();
    EXPECT_EQ(v.state, "idle");
    EXPECT_EQ(v.available, std::nullopt);
    // Leaving a release is not a failure, so the reason stands in the outcome and the error stays
    // empty.
    EXPECT_EQ(v.error, std::nullopt);
    EXPECT_EQ(v.outcome, c.outcome);
    EXPECT_FALSE(rig.download());
    // Only metadata was fetched.
    for (const auto& r : rig.client.feed.requests) {
      // The slash on both sides matters: the metadata file "N.targets.json" does not match, while
      // a release's own path does.
      EXPECT_EQ(r.url.find("/targets/"), std::string::npos) << r.url;
    }
    // The till has been quiet for an hour by default, so only the lack of a taken release can keep
    // the runner from being called.
    rig.at(1h);
    EXPECT_TRUE(rig.runner.runs.empty());
  }
}

// A feed refused as frozen takes nothing, and a release that waited from an earlier check is
// dropped with it.
TEST(Updater, ARefusedFeedTakesNothingAndDropsWhatWaited) {
  UpdaterRig rig;
  // Keeps the release waiting after the first check; otherwise it would be installed in that turn
  // and there would be nothing to drop.
  rig.idle.quiet = 0s;
  rig.at(5min);
  ASSERT_EQ(rig.updater->view().available, "1.8.0");
  // A week later the timestamp has expired and nobody refreshed it.
  rig.client.wallNow += std::chrono::hours(24 * 7);
  // The rig's random of 0.5 lies midway between the jitter's ends, -36 and +36 min, so the second
  // check falls due after 6 h.
  rig.at(6h);
  const UpdateView v = rig.updater->view();
  EXPECT_EQ(v.state, "failed");
  EXPECT_EQ(v.available, std::nullopt);
  ASSERT_TRUE(v.error);
  EXPECT_NE(v.error->find("timestamp.json"), std::string::npos) << *v.error;
  // The file already on the disk goes too, not just the note that a release waits.
  EXPECT_FALSE(rig.download());
  // Now the till is idle long enough, so a release still held in memory would be switched to here.
  rig.idle.quiet = 1h;
  rig.at(1min);
  EXPECT_TRUE(rig.runner.runs.empty());
}

TEST(Updater, SwitchesOnlyOnceTheTillHasBeenIdleLongEnough) {
  UpdaterRig rig;
  // One minute short of the rig's idleTime of 10 min.
  rig.idle.quiet = 9min;
  rig.at(5min);
  EXPECT_TRUE(rig.runner.runs.empty());
  rig.idle.quiet = 10min;
  // Exactly 10 min of quiet is enough, but a reason to be busy still holds the switch back: both
  // conditions must be met.
  rig.idle.busy = "Tartı kullanılırken güncelleme yapılamaz; tartım bitince yeniden deneyin.";
  rig.at(1s);
  EXPECT_TRUE(rig.runner.runs.empty());
  rig.idle.busy.reset();
  // One second is far from the next check, so the waiting release is looked at again on an
  // ordinary turn.
  rig.at(1s);
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 1"});
  EXPECT_EQ(rig.runner.downloaded.size(), scenario("fresh_install").length);
}

TEST(Updater, AFailedSwitchMarksTheVersionBadAndItIsNotTakenAgain) {
  UpdaterRig rig;
  // With the default hour of quiet, the check, the download and the switch all happen in this one
  // turn.
  rig.at(5min);
  ASSERT_EQ(rig.runner.runs, Strings{"1.8.0 1"});
  UpdateView v = rig.updater->view();
  EXPECT_EQ(v.state, "failed");
  EXPECT_EQ(v.bad, Strings{"1.8.0"});
  EXPECT_EQ(v.available, std::nullopt);
  EXPECT_EQ(v.error, "1.8.0 başladıktan hemen sonra kapandı");
  const UpdateState kept = rig.stored();
  EXPECT_EQ(kept.bad, Strings{"1.8.0"});
  // The runner stored a trial note before it failed. It must be cleared, or the next start would
  // find a switch that seems unfinished.
  EXPECT_FALSE(kept.switching);
  EXPECT_FALSE(rig.download());

  // The next check finds it and leaves it.
  rig.at(6h + 36min);
  // 6 h + 36 min is the longest pause the jitter allows, so a second check has run by now and has
  // not led to a second switch.
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 1"});
  v = rig.updater->view();
  EXPECT_EQ(v.outcome, "1.8.0 daha önce sağlıklı başlamadı; alınmıyor");
  // A check that goes well clears the failed state, though the version stays bad.
  EXPECT_EQ(v.state, "idle");
}

TEST(Updater, APostponedSwitchWaitsAndAnotherFailureIsNotTheReleasesFault) {
  UpdaterRig rig;
  rig.runner.outcome = {Kind::postponed,
                        "Satış sürerken güncelleme yapılamaz; satış bitince "
                        "yeniden deneyin."};
  rig.at(5min);
  EXPECT_EQ(rig.updater->view().state, "waiting_idle");
  rig.runner.outcome = {Kind::refused, "yeni sürüm dosyası yazılamadı: disk dolu"};
  rig.at(1s);
  // The attempt number is still 1 the second time: a postponed switch does not count as an
  // attempt.
  EXPECT_EQ(rig.runner.runs, (Strings{"1.8.0 1", "1.8.0 1"}));
  const UpdateView v = rig.updater->view();
  EXPECT_EQ(v.state, "failed");
  // The disk was at fault, not the release, so the version is not marked bad and may be taken
  // again.
  EXPECT_TRUE(v.bad.empty());
  EXPECT_EQ(v.error, "yeni sürüm dosyası yazılamadı: disk dolu");
  // The next check takes it again, its file already verified on the disk.
  const auto fetchedBefore = rig.client.feed.requests.size();
  rig.at(6h + 36min);
  EXPECT_EQ(rig.runner.runs.size(), 3u);
  for (auto i = fetchedBefore; i < rig.client.feed.requests.size(); ++i) {
    EXPECT_EQ(rig.client.feed.requests[i].url.find("/targets/"), std::string::npos);
  }
}

// Switches to a version cut short twice (the till went off, the agent was ended) are not tried
// a third time.
TEST(Updater, ASwitchInterruptedTwiceIsNotTriedAgain) {
  UpdaterRig rig;
  rig.runner.outcome = {Kind::switched, "1.8.0 çalışıyor"};
  UpdateState state = rig.stored();
  // Stands for a first attempt that was cut short. It is stored before restart(), so that the new
  // updater finds it as it would at the agent's next start.
  state.switching = SwitchNote{"1.8.0", "1.7.0", SwitchNote::Phase::interrupted, 1};
  (void)writeUpdateState(rig.client.store, state);
  rig.restart();
  rig.at(5min);
  // The second attempt is made...
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 2"});
  // ...and cut short as well: at the next start it is the third.
  state = rig.stored();
  // The runner's trial note, with 2 attempts, is still there after the switch; only its phase is
  // changed to make it look cut short.
  ASSERT_TRUE(state.switching);
  state.switching->phase = SwitchNote::Phase::interrupted;
  (void)writeUpdateState(rig.client.store, state);
  rig.restart();
  rig.at(5min);
  // The runner belongs to the rig and keeps its list over restarts, so a third attempt would show
  // here as a second entry.
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 2"});
  const UpdateView v = rig.updater->view();
  EXPECT_EQ(v.bad, Strings{"1.8.0"});
  EXPECT_EQ(v.error, "1.8.0 iki kez kurulurken yarıda kaldı; alınmıyor");
  // Once the version is marked bad the note has done its work and is removed.
  EXPECT_FALSE(rig.stored().switching);
}

TEST(Updater, TheNextCheckComesAfterItsHoursWithinTheJitter) {
  for (const double random : {0.0, 1.0}) {
    SCOPED_TRACE(random);
    // Outside the rollout nothing is downloaded or switched, which leaves the checks alone to be
    // timed.
    UpdaterRig rig("fresh_install", kOutOfRollout);
    rig.random = random;
    rig.at(5min);
    // Each check asks for timestamp.json once, so these requests count the checks.
    const auto checks = [&] {
      return std::count_if(rig.client.feed.requests.begin(), rig.client.feed.requests.end(),
                           [](const auto& r) { return r.url.ends_with("/timestamp.json"); });
    };
    ASSERT_EQ(checks(), 1);
    // The jitter is a tenth of the 6 h, 36 min either way: random 0 gives 5 h 24 min and random 1
    // gives 6 h 36 min.
    const auto pause = random == 0.0 ? 6h - 36min : 6h + 36min;
    rig.at(pause - 1s);
    EXPECT_EQ(checks(), 1);
    rig.at(1s);
    EXPECT_EQ(checks(), 2);
  }
}

TEST(Updater, InstallNowIsRefusedWithItsReasonOrTakenAfterTheAnswerLeft) {
  UpdaterRig off;
  // Updates off: no feed.
  UpdaterSettings none;
  // A separate updater with default settings, so without a feed address; the rig only lends it the
  // parts it needs.
  Updater idle(UpdaterParts{.client = off.client.client,
                            .store = off.client.store,
                            .idle = off.idle,
                            .switcher = off.runner,
                            .clock = off.client.clock,
                            .wallClock = [&] { return off.client.wallNow; },
                            .runningVersion = "1.7.0",
                            .downloadPath = off.folder.sub("x")},
               none);
  auto refused = idle.installNow();
  ASSERT_TRUE(std::holds_alternative<InstallRefusal>(refused));
  EXPECT_EQ(std::get<InstallRefusal>(refused).message, kUpdatesOff);
  EXPECT_EQ(idle.view().state, "off");

  UpdaterRig rig;
  // No check has run yet, so there is no verified release to install.
  refused = rig.updater->installNow();
  ASSERT_TRUE(std::holds_alternative<InstallRefusal>(refused));
  EXPECT_EQ(std::get<InstallRefusal>(refused).message, kNothingWaits);

  rig.idle.quiet = 0s;
  rig.at(5min);
  rig.idle.busy = "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.";
  // A refusal must not drop the release: the same one is taken further down once the till is free.
  refused = rig.updater->installNow();
  ASSERT_TRUE(std::holds_alternative<InstallRefusal>(refused));
  EXPECT_EQ(std::get<InstallRefusal>(refused).message,
            "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.");
  EXPECT_TRUE(rig.runner.runs.empty());

  // Not busy: taken at once, without the idle minutes, once its answer has gone out.
  rig.idle.busy.reset();
  auto taken = rig.updater->installNow();
  ASSERT_TRUE(std::holds_alternative<UpdateView>(taken));
  // The view says "installing" before the runner has been called; the switch itself comes in the
  // next runOnce().
  EXPECT_EQ(std::get<UpdateView>(taken).state, "installing");
  // Reports that the answer has left. The clock is compared around the next turn to show that the
  // updater then spends no time waiting for it.
  rig.updater->replySent();
  const auto before = rig.client.clock.now();
  rig.updater->runOnce();
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 1"});
  EXPECT_EQ(rig.client.clock.now(), before) << "the answer had gone out: no wait";
}

}  // namespace
}  // namespace dravok::update
