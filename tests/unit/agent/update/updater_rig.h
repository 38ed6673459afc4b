#pragma once
// An updater over a feed that python-tuf wrote, on a fake clock, with a till and a switch of the
// test's own: for the updater's tests and its routes'.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/update/updater.h"
#include "common/files/whole_file.h"
#include "tests/unit/agent/update/feed_fixtures.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::update {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Installs whose bucket for 1.8.0 is below and above the fixtures' 30 %.
constexpr const char* kInRollout = "a582b619d45fe579454144068b1a054a";     // 18
constexpr const char* kOutOfRollout = "33ee1d7bb8d786af02dba7d6f74f1396";  // 31

class FakeIdle : public IdleGauge {
 public:
  std::optional<std::string> busyWhy() override { return busy; }
  std::chrono::steady_clock::duration quietFor() override { return quiet; }
  std::optional<std::string> busy;
  std::chrono::steady_clock::duration quiet = 1h;
};

class FakeRunner : public SwitchRunner {
 public:
  SwitchOutcome run(const Release& release, const std::string& download, int attempts,
                    const std::function<Status(const SwitchNote&)>& keepNote) override {
    runs.push_back(release.version + " " + std::to_string(attempts));
    auto bytes = readWholeFile(download);
    downloaded = bytes ? *bytes : std::string();
    // As the switch does: a busy till is found before the trial is noted.
    if (outcome.kind != SwitchOutcome::Kind::postponed) {
      (void)keepNote(SwitchNote{release.version, "1.7.0", SwitchNote::Phase::trial, attempts});
    }
    return outcome;
  }
  SwitchOutcome outcome{SwitchOutcome::Kind::failed, "1.8.0 başladıktan hemen sonra kapandı"};
  Strings runs;
  std::string downloaded;
};

struct UpdaterRig {
  explicit UpdaterRig(const std::string& scenarioName = "fresh_install",
                      const char* installId = kInRollout, Strings bad = {},
                      std::string running = "1.7.0")
      : running(std::move(running)),
        client(scenario(scenarioName).feed, scenario(scenarioName).builtInRoot,
               scenario(scenarioName).state, scenario(scenarioName).now) {
    UpdateState state;
    state.installId = *installIdFromHex(installId);
    state.bad = std::move(bad);
    (void)writeUpdateState(client.store, state);
    settings.feedUrl = feedUrl();
    settings.firstCheck = 5min;
    settings.checkEvery = 6h;
    settings.idleTime = 10min;
    restart();
  }
  // A new updater over the same feed and state, as at the agent's next start.
  void restart() {
    updater = std::make_unique<Updater>(
        UpdaterParts{.client = client.client,
                     .store = client.store,
                     .idle = idle,
                     .switcher = runner,
                     .clock = client.clock,
                     .wallClock = [this] { return client.wallNow; },
                     .runningVersion = running,
                     .downloadPath = folder.sub("talvoren-nimbrel.exe"),
                     .log = [this](std::string_view line) { log.emplace_back(line); },
                     .random = [this] { return random; }},
        settings);
  }
  UpdateState stored() {
    return readUpdateState(client.store, [](std::string_view) {});
  }
  std::optional<std::string> download() {
    return readFileIfPresent(folder.sub("talvoren-nimbrel.exe")).value();
  }
  // Time passes on the rig's clock, then the updater has its turn.
  void at(std::chrono::steady_clock::duration later) {
    client.clock.advance(later);
    updater->runOnce();
  }

  std::string running;
  ClientRig client;
  dravok::testing::ScratchDir folder;
  FakeIdle idle;
  FakeRunner runner;
  UpdaterSettings settings;
  double random = 0.5;
  Strings log;
  std::unique_ptr<Updater> updater;
};

}  // namespace dravok::update
