// The updater on its own thread: "/update/check" is answered once the check it asked for (or the
// one under way) has ended, and the thread stops when asked, whatever it waits for.
#include <gtest/gtest.h>

#include <thread>

#include "agent/update/updater.h"
#include "tests/unit/agent/update/feed_fixtures.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {
namespace {

using namespace std::chrono_literals;

class BusyTill : public IdleGauge {
 public:
  std::optional<std::string> busyWhy() override { return "meşgul"; }
  std::chrono::steady_clock::duration quietFor() override { return 0s; }
};

class NoSwitch : public SwitchRunner {
 public:
  SwitchOutcome run(const Release&, const std::string&, int,
                    const std::function<Status(const SwitchNote&)>&) override {
    ADD_FAILURE() << "a busy till is never switched";
    return {SwitchOutcome::Kind::postponed, ""};
  }
};

TEST(UpdaterThread, ACheckAskedForIsAnsweredWhenItHasEnded) {
  const Scenario& s = scenario("fresh_install");
  ClientRig rig(s.feed, s.builtInRoot, s.state, s.now);
  UpdateState state;
  state.installId = *installIdFromHex("a582b619d45fe579454144068b1a054a");
  (void)writeUpdateState(rig.store, state);
  testing::ScratchDir folder;
  BusyTill till;
  NoSwitch runner;
  UpdaterSettings settings;
  settings.feedUrl = feedUrl();
  settings.firstCheck = 1h;
  settings.idlePoll = 10ms;
  Updater updater(UpdaterParts{.client = rig.client,
                               .store = rig.store,
                               .idle = till,
                               .switcher = runner,
                               .clock = systemClock(),
                               .wallClock = [&] { return rig.wallNow; },
                               .runningVersion = "1.7.0",
                               .downloadPath = folder.sub("talvoren-nimbrel.exe")},
                  settings);
  updater.start();
  EXPECT_EQ(updater.view().lastCheck, std::nullopt);
  const UpdateView v = updater.checkNow(60s);
  EXPECT_EQ(v.state, "waiting_idle");
  EXPECT_EQ(v.available, "1.8.0");
  EXPECT_EQ(v.lastCheck, "2030-01-01T01:00:00Z");
  // Two asked at once share checks; each answers after one that it asked for has ended.
  std::thread other([&] { EXPECT_EQ(updater.checkNow(60s).available, "1.8.0"); });
  EXPECT_EQ(updater.checkNow(60s).available, "1.8.0");
  other.join();
  // It stops while it waits for the till to become idle.
  updater.stop();
}

}  // namespace
}  // namespace dravok::update
