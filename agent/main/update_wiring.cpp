/*
 * Builds the agent's self-update from its configuration and joins it to the request counting, the
 * serving loop and the till's devices. Preparation makes one shared set of parts, registers the
 * update routes and returns the hook that counts requests; beginning then hands over the serving
 * loop and starts the updater. During a switch the hand-over object passes each step on to the
 * till's activity, the loop or the device callbacks. The status listing reads the updater's view
 * through the same shared set, which is null until preparation has run.
 */
#include "agent/main/update_wiring.h"

#include <cstdlib>
#include <memory>
#include <random>

#include "agent/core/logger.h"
#include "agent/http/activity.h"
#include "agent/instance/instance_control.h"
#include "agent/instance/processes.h"
#include "agent/main/serving_loop.h"
#include "agent/update/built_in_root.h"
#include "agent/update/http_fetcher.h"
#include "agent/update/low_priority.h"
#include "agent/update/settler.h"
#include "agent/update/switcher.h"
#include "agent/update/update_routes.h"
#include "agent/update/updater.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "common/version.h"

namespace dravok {

namespace {

using namespace std::chrono;

constexpr const char* kStateFolderName = "guncelleme";

// The paths that never make the till busy.
const std::vector<std::string> kQuietPaths = {"/ping", "/", "/update", "/update/check",
                                              "/update/install"};

// The cast drops any fraction of a millisecond: 1.5 minutes gives 90,000 ms.
milliseconds minutesOf(double minutes) {
  return milliseconds(static_cast<std::int64_t>(minutes * 60'000));
}

// The port and the devices, lent to a new copy and taken back.
class AgentHandover : public update::Handover {
 public:
  AgentHandover(update::TillActivity& till, LentDevices devices)
      : till_(till), devices_(std::move(devices)) {}
  void serving(ServingLoop& loop) { loop_ = &loop; }

  std::optional<std::string> holdRequests() override { return till_.hold(); }
  void releaseRequests() override { till_.release(); }
  // Without a loop, as before begin() has lent one, there is no port to pause and the call does
  // nothing.
  void stopServing() override {
    if (loop_) loop_->pause();
  }
  // A failed resume is only logged; the caller gets no result to act on.
  void serveAgain() override {
    if (loop_ && !loop_->resume()) core::logLine("güncelleme: port yeniden alınamadı");
  }
  void letDevicesGo() override { devices_.letGo(); }
  void takeDevicesBack() override { devices_.takeBack(); }
  // _Exit ends the process at once, with no static destructors or atexit handlers run, so whatever
  // must be finished has to be done before this call.
  void endProcess() override { std::_Exit(0); }

 private:
  update::TillActivity& till_;
  LentDevices devices_;
  ServingLoop* loop_ = nullptr;
};

// Member order matters: a member is built after those above it and destroyed before them. The
// hand-over keeps a reference to the till, the runner one to the switcher, and the updater gets a
// raw pointer to the settler, so each of these must stay below what it uses. The updater's random
// callback also captures this, so the object must stay at one address.
struct Parts {
  Parts(const core::Config& config, std::vector<update::BusyProbe> probes, LentDevices devices)
      : paths(update::switchPathsIn(appDir())),
        store(joinPath(appDir(), kStateFolderName)),
        requests(kQuietPaths),
        till(requests, std::move(probes)),
        handover(till, std::move(devices)),
        fetcher(update::makeHttpFetcher(std::string("Nimbrel/") + kVersion)) {
    const core::UpdateSetting& s = config.update;
    const std::string exe = executablePath();
    settings.feedUrl = s.url;
    // An unusable address is logged and then cleared, so it also skips the installed-copy check
    // below and sets no reason there.
    if (!s.url.empty() && !core::usableFeedUrl(s.url)) {
      core::logLine("güncelleme: kullanılamayan besleme adresi atlandı: " + s.url);
      settings.feedUrl.clear();
    }
    // Only the installed copy (or a copy on trial beside it) replaces itself: a program run from
    // elsewhere would leave the logon start on the old one.
    if (!settings.feedUrl.empty() && !update::samePath(exe, paths.installed) &&
        !update::onTrial(paths, exe)) {
      settings.offWhy = "Bu kopya (" + exe + ") kurulu kopya değil; güncellemeyi kurulu kopya (" +
                        paths.installed + ") yapar.";
      settings.feedUrl.clear();
    }
    std::random_device seed;
    // Seeding has to come before the first uniform() call, which may follow a few lines down when
    // the first check is timed.
    random.seed(seed());
    settings.checkEvery = milliseconds(static_cast<std::int64_t>(s.checkHours * 3'600'000));
    settings.idleTime = minutesOf(s.idleMinutes);
    // A configured time is taken as it is; otherwise the first check falls at random from 1 to 10
    // minutes, so that a draw of 0.5 gives 5.5 minutes, or 330,000 ms.
    settings.firstCheck =
        s.firstCheckMinutes ? minutesOf(*s.firstCheckMinutes) : minutesOf(1 + 9 * uniform());
    client = std::make_unique<update::UpdateClient>(
        settings.feedUrl, std::string(update::builtInRoot()), store, *fetcher, systemClock(),
        [] { return system_clock::now(); });
    switcher = std::make_unique<update::Switcher>(update::SwitchParts{
        .paths = paths,
        .files = update::systemSwitchFiles(),
        .starter = update::systemCopyStarter(),
        .handover = handover,
        .pingVersion =
            [] {
              return instance::InstanceControl(instance::systemProcesses(), systemClock())
                  .runningVersion();
            },
        .clock = systemClock(),
        .log = core::logLine,
        .runningVersion = kVersion,
    });
    settler = std::make_unique<update::Settler>(update::SettleParts{
        .paths = paths,
        .exePath = exe,
        .version = kVersion,
        .files = update::systemSwitchFiles(),
        .store = store,
        .clock = systemClock(),
        .log = core::logLine,
    });
    runner = std::make_unique<Runner>(*switcher);
    updater = std::make_unique<update::Updater>(
        update::UpdaterParts{
            .client = *client,
            .store = store,
            .idle = till,
            .switcher = *runner,
            .clock = systemClock(),
            .wallClock = [] { return system_clock::now(); },
            .runningVersion = kVersion,
            .downloadPath = joinPath(joinPath(appDir(), kStateFolderName), kInstalledExeName),
            .log = core::logLine,
            .lowPriority = update::atLowPriority,
            .settler = settler.get(),
            .random = [this] { return uniform(); },
        },
        settings);
  }

  // The engine changes its state with each draw and is not thread-safe, so the lock covers callers
  // on different threads.
  double uniform() {
    std::lock_guard lock(randomMutex);
    return std::uniform_real_distribution<double>(0, 1)(random);
  }

  // Adapts the switcher to the interface the updater takes, passing arguments and outcome through
  // unchanged.
  struct Runner : update::SwitchRunner {
    explicit Runner(update::Switcher& s) : switcher(s) {}
    update::SwitchOutcome run(
        const update::Release& release, const std::string& download, int attempts,
        const std::function<Status(const update::SwitchNote&)>& keepNote) override {
      return switcher.run(release, download, attempts, keepNote);
    }
    update::Switcher& switcher;
  };

  update::SwitchPaths paths;
  update::FolderStore store;
  http::RequestActivity requests;
  update::TillActivity till;
  AgentHandover handover;
  std::unique_ptr<update::Fetcher> fetcher;
  update::UpdaterSettings settings;
  std::mutex randomMutex;
  std::mt19937_64 random;
  std::unique_ptr<update::UpdateClient> client;
  std::unique_ptr<update::Switcher> switcher;
  std::unique_ptr<update::Settler> settler;
  std::unique_ptr<Runner> runner;
  std::unique_ptr<update::Updater> updater;
};

std::unique_ptr<Parts>& parts() {
  static std::unique_ptr<Parts> p;
  return p;
}

}  // namespace

// Works the paths out afresh instead of using the shared parts, so it can be asked before
// prepare().
bool AgentUpdates::onTrial(const std::string& exePath) {
  return update::onTrial(update::switchPathsIn(appDir()), exePath);
}

http::RouteHook AgentUpdates::prepare(http::Router& router, const core::Config& config,
                                      std::vector<update::BusyProbe> probes, LentDevices devices) {
  // A further call would destroy the earlier parts, updater included, so prepare once, before
  // begin().
  parts() = std::make_unique<Parts>(config, std::move(probes), std::move(devices));
  update::addUpdateRoutes(router, *parts()->updater);
  return parts()->requests.hook();
}

void AgentUpdates::begin(ServingLoop& serving) {
  if (!parts()) return;
  // The loop must be known before the updater starts, or a switch begun early would find no port
  // to pause.
  parts()->handover.serving(serving);
  parts()->updater->start();
}

core::UpdateListing AgentUpdates::listing() {
  // The parts are looked up at each call, not captured, so the listing may be made before
  // prepare() and reports nothing until then.
  return []() -> std::optional<core::StatusUpdate> {
    if (!parts()) return std::nullopt;
    const update::UpdateView v = parts()->updater->view();
    core::StatusUpdate s;
    s.feed = v.feed;
    s.state = v.state;
    s.lastCheck = v.lastCheck.value_or("");
    s.outcome = v.outcome;
    s.waiting = v.available.value_or("");
    s.bad = v.bad;
    s.error = v.error.value_or("");
    return s;
  };
}

AgentUpdates& agentUpdates() {
  static AgentUpdates updates;
  return updates;
}

}  // namespace dravok
