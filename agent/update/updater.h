#pragma once
// The agent's updates as they run beside its serving: checks of the feed at start (after a random
// few minutes) and every few hours, each release this install takes downloaded and verified in
// the background at a low priority, and the switch once the till has been idle long enough, or
// at once when the web application asks and the till is not busy. What it does shows in
// "/update", on the status page and in the log; a feed that fails or is refused never stops the
// agent's other work.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "agent/update/settler.h"
#include "agent/update/switcher.h"
#include "agent/update/update_client.h"
#include "agent/update/update_state.h"
#include "common/clock.h"

namespace dravok::update {

// Whether the till is busy now, and for how long nothing has asked it anything.
class IdleGauge {
 public:
  virtual ~IdleGauge() = default;
  // Why the till is busy (a sale, a print, a scale watch, another request), in Turkish; nothing
  // when it is not.
  virtual std::optional<std::string> busyWhy() = 0;
  // Since the last request but the quiet ones ("/ping", the status page, "/update") began or
  // ended, or since the start.
  virtual std::chrono::steady_clock::duration quietFor() = 0;
};

// The switch (switcher.h); a fake in the tests.
class SwitchRunner {
 public:
  virtual ~SwitchRunner() = default;
  virtual SwitchOutcome run(const Release& release, const std::string& download, int attempts,
                            const std::function<Status(const SwitchNote&)>& keepNote) = 0;
};

struct UpdaterSettings {
  std::string feedUrl;  // empty: no checks ("off")
  // Why there are none when the settings ask for them all the same; shown as the error.
  std::string offWhy;
  std::chrono::milliseconds firstCheck{std::chrono::minutes(5)};
  std::chrono::milliseconds checkEvery{std::chrono::hours(6)};
  // Each pause between checks is checkEvery times a random factor within 1 ± jitter.
  double jitter = 0.1;
  std::chrono::milliseconds idleTime{std::chrono::minutes(10)};
  // How often a waiting release looks whether the till is idle.
  std::chrono::milliseconds idlePoll{std::chrono::seconds(1)};
  // How long an answer to "/update/install" may take to go out before the switch begins.
  std::chrono::milliseconds replyOut{std::chrono::seconds(2)};
};

struct UpdaterParts {
  UpdateClient& client;
  TrustedStore& store;  // durum.json
  IdleGauge& idle;
  SwitchRunner& switcher;
  Clock& clock;
  WallClock wallClock;
  std::string runningVersion;
  std::string downloadPath;  // the release's file, verified
  std::function<void(std::string_view)> log = [](std::string_view) {};
  // Runs the check and the download at a low priority, restored after it.
  std::function<void(const std::function<void()>&)> lowPriority =
      [](const std::function<void()>& work) { work(); };
  // Before anything else on the updates' thread: the switch's hand-over (settler.h).
  Settler* settler = nullptr;
  // A random factor in [0, 1), for the jitter; 0.5 when none is given.
  std::function<double()> random = {};
};

// What "/update" answers.
struct UpdateView {
  std::string version;  // the running one
  std::string state;    // off, idle, checking, downloading, waiting_idle, installing, failed
  std::optional<std::string> available;  // a verified release waiting for the switch
  std::vector<std::string> bad;
  std::optional<std::string> lastCheck;  // ISO 8601 UTC
  std::optional<std::string> error;
  // Beside it, for the status page.
  std::string feed;
  std::string outcome;
};

// The install's refusal to switch now, in Turkish.
struct InstallRefusal {
  std::string message;
};

class Updater {
 public:
  // First check: settings.firstCheck from start.
  Updater(UpdaterParts parts, UpdaterSettings settings);
  ~Updater();  // stops its thread
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Starts the thread: the hand-over first, then (when on) the checks. Once.
  void start();
  void stop();

  UpdateView view();
  // Checks now and returns once the check and its download have ended, or after `within` (the
  // view as it is then). A check under way is waited for, not begun twice.
  UpdateView checkNow(std::chrono::milliseconds within);
  // The switch to the waiting release, now: refused when updates are off, when none waits or one
  // is being installed, and while the till is busy. Accepted, the switch begins once replySent
  // is called (the answer has gone out) or replyOut has passed.
  std::variant<UpdateView, InstallRefusal> installNow();
  void replySent();

  // The thread's work, step by step, for the tests: one pass of the loop at the clock's time.
  void runOnce();

 private:
  enum class Stage { idle, checking, downloading, waitingIdle, installing };

  void run(std::stop_token stop);
  void check();
  void trySwitch(bool asked);
  bool on() const { return !settings_.feedUrl.empty(); }
  Clock::TimePoint nextCheckAfter(Clock::TimePoint from);
  UpdateView viewLocked() const;
  void keepStateLocked();
  // The note of a switch, kept on the disk: durum.json with its other contents as they are.
  Status keepNote(const SwitchNote& note);

  UpdaterParts p_;
  UpdaterSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  UpdateState state_;
  Stage stage_ = Stage::idle;
  std::optional<Release> waiting_;
  bool checkAsked_ = false;
  std::uint64_t checksDone_ = 0;
  bool installAsked_ = false;
  bool replyGone_ = false;
  bool stopping_ = false;
  Clock::TimePoint nextCheck_{};
  std::jthread thread_;
};

// The words of a busy till for "/update/install".
inline constexpr std::string_view kNothingWaits =
    "Kurulmayı bekleyen doğrulanmış bir güncelleme yok.";
inline constexpr std::string_view kUpdatesOff =
    "Güncelleme kapalı: ayarlar.json'da güncelleme adresi (\"update\": {\"url\": ...}) yok.";

}  // namespace dravok::update
