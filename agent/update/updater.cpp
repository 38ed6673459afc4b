/*
 * Runs the update cycle on one thread: settle an earlier hand-over, then check the feed, download,
 * wait for an idle till and switch. Requests from other threads only set flags under mutex_ and
 * notify changed_; the thread picks them up in its next pass. The mutex is released around slow
 * work such as the feed, the download and the switch, so views stay quick to answer. A release
 * moves on through waiting_ and stage_, and checks and finished switches save state_ to the store.
 */
#include "agent/update/updater.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "agent/instance/version_compare.h"
#include "agent/update/crypto.h"
#include "agent/update/rollout.h"
#include "agent/update/tuf_verify.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"

namespace dravok::update {

namespace {

std::string percentText(int percent) {
  return "%" + std::to_string(percent);
}

// Whether the file at path is the release, byte for byte as signed.
bool alreadyDownloaded(const std::string& path, const Release& release) {
  // A missing file and an unreadable one both count as not downloaded, which just leads to a new
  // download.
  auto bytes = readFileIfPresent(path);
  if (!bytes || !*bytes) return false;
  return !checkLengthAndHashes(**bytes, release.length, release.hashes, kReleaseTarget);
}

std::chrono::milliseconds scaled(std::chrono::milliseconds d, double factor) {
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(std::llround(static_cast<double>(d.count()) * factor)));
}

}  // namespace

Updater::Updater(UpdaterParts parts, UpdaterSettings settings)
    : p_(std::move(parts)), settings_(std::move(settings)) {
  // 0.5 makes the jitter factor exactly 1, so the pauses are then checkEvery itself.
  if (!p_.random) p_.random = [] { return 0.5; };
  state_ = readUpdateState(p_.store, p_.log);
  nextCheck_ = p_.clock.now() + settings_.firstCheck;
}

// The jthread's own destructor would request a stop but not notify changed_, so a sleeping loop
// would hold up the join; stop does both.
Updater::~Updater() {
  stop();
}

void Updater::start() {
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void Updater::stop() {
  {
    // Set under the mutex so that the loop cannot test its wait condition just before the change
    // and then miss the notification. The join below still waits for a check or switch in
    // progress, as neither is handed the stop token.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

// With a jitter of 0.1 and a random value of 0, the factor is 0.9 and six hours become 5 h 24 min;
// values near 1 approach 6 h 36 min.
Clock::TimePoint Updater::nextCheckAfter(Clock::TimePoint from) {
  const double factor = 1 - settings_.jitter + 2 * settings_.jitter * p_.random();
  return from + scaled(settings_.checkEvery, factor);
}

void Updater::run(std::stop_token stop) {
  if (p_.settler) {
    // Must come before the first pass: the state read in the constructor is older than what the
    // hand-over writes, and saving it later would undo that.
    p_.settler->settle();
    // The hand-over wrote durum.json meanwhile.
    UpdateState settled = readUpdateState(p_.store, p_.log);
    std::lock_guard lock(mutex_);
    state_ = std::move(settled);
  }
  // When the old copy beside goes; never when there is none.
  Clock::TimePoint removePreviousAt = Clock::TimePoint::max();
  if (p_.settler && p_.settler->previousWaits()) {
    removePreviousAt = p_.clock.now() + p_.settler->times().keepPrevious;
  }
  if (on()) {
    p_.log(
        "güncelleme: besleme " + settings_.feedUrl + "; ilk denetim " +
        std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(nextCheck_ - p_.clock.now()).count()) +
        " sn sonra");
  }
  for (;;) {
    if (stop.stop_requested()) return;
    if (removePreviousAt != Clock::TimePoint::max() && p_.clock.now() >= removePreviousAt) {
      p_.settler->removePrevious();
      removePreviousAt = Clock::TimePoint::max();
    }
    if (on()) runOnce();
    // With updates off the thread lives only until the previous copy is removed, and ends at once
    // when there is none.
    if (!on() && removePreviousAt == Clock::TimePoint::max()) return;
    std::unique_lock lock(mutex_);
    Clock::TimePoint until = on() ? nextCheck_ : Clock::TimePoint::max();
    // Nothing notifies changed_ when the till falls idle, so a waiting release has to poll.
    if (waiting_ && stage_ == Stage::waitingIdle) {
      until = std::min(until, p_.clock.now() + settings_.idlePoll);
    }
    until = std::min(until, removePreviousAt);
    // Looked at again at least hourly, so that no wait reaches for the end of time.
    until = std::min(until, p_.clock.now() + std::chrono::hours(1));
    // The flags are tested before sleeping too, so a request that came during runOnce is not lost.
    p_.clock.waitUntil(lock, changed_, until,
                       [&] { return stopping_ || checkAsked_ || installAsked_; });
    if (stopping_) return;
  }
}

// A due check runs before any switch, so an install request meets the release that the check left
// waiting, or is dropped when it left none.
void Updater::runOnce() {
  bool checkDue = false;
  {
    std::lock_guard lock(mutex_);
    checkDue = checkAsked_ || p_.clock.now() >= nextCheck_;
  }
  if (checkDue) check();
  bool asked = false;
  bool due = false;
  {
    std::lock_guard lock(mutex_);
    if (!waiting_ || stage_ != Stage::waitingIdle) {
      // Cleared so that an old request does not install a release that turns up later without
      // being asked for.
      installAsked_ = false;
      return;
    }
    asked = installAsked_;
  }
  if (asked) {
    // The answer to the request goes out before the port closes.
    std::unique_lock lock(mutex_);
    // Bounded by replyOut, so a client that does not take its answer cannot hold the switch back
    // for good.
    p_.clock.waitUntil(lock, changed_, p_.clock.now() + settings_.replyOut,
                       [&] { return replyGone_ || stopping_; });
    installAsked_ = false;
    replyGone_ = false;
    due = true;
  } else {
    // Without a request both must hold: a long enough quiet time and nothing busy at this moment.
    due = p_.idle.quietFor() >= settings_.idleTime && !p_.idle.busyWhy();
  }
  if (due) trySwitch(asked);
}

void Updater::check() {
  {
    std::lock_guard lock(mutex_);
    stage_ = Stage::checking;
  }
  p_.log("güncelleme: denetleniyor (" + settings_.feedUrl + ")");
  // Starts as an error because the work fills it in from inside the callback.
  UpdateResult<Release> found = UpdateError{};
  p_.lowPriority([&] { found = p_.client.refresh(); });

  std::optional<Release> take;
  std::string outcome;
  std::optional<std::string> error;
  if (!found) {
    error = found.error().message;
    outcome = "denetim başarısız: " + *error;
  } else {
    const Release& r = *found;
    std::lock_guard lock(mutex_);
    // Equal counts as up to date, and so does a feed version older than the running one. The bad
    // list is asked before the rollout so that the outcome names the real reason.
    if (instance::compareVersions(r.version, p_.runningVersion) <= 0) {
      outcome = "güncel: " + p_.runningVersion + " (beslemedeki sürüm " + r.version + ")";
    } else if (state_.isBad(r.version)) {
      outcome = r.version + " daha önce sağlıklı başlamadı; alınmıyor";
    } else if (!takesRelease(r, p_.runningVersion, state_.installId, state_.bad)) {
      outcome =
          r.version + " yayımlandı; bu kasa henüz sırada değil (" + percentText(r.percent) + ")";
    } else {
      take = r;
    }
  }
  // A file left by an earlier check is used again if its length and hashes still match, so a
  // waiting release is not fetched at every check.
  if (take && !alreadyDownloaded(p_.downloadPath, *take)) {
    {
      std::lock_guard lock(mutex_);
      stage_ = Stage::downloading;
    }
    p_.log("güncelleme: " + take->version + " indiriliyor (" + std::to_string(take->length) +
           " bayt)");
    UpdateStatus failed;
    p_.lowPriority([&] { failed = p_.client.download(*take, p_.downloadPath); });
    if (failed) {
      error = failed->message;
      outcome = take->version + " indirilemedi: " + *error;
      take.reset();
    }
  }
  if (take) outcome = take->version + " indirildi ve doğrulandı; kasa boşta kalınca kurulacak";

  std::lock_guard lock(mutex_);
  // A failed or refused check takes nothing that waited: a new one verifies it again.
  waiting_ = take;
  state_.lastCheck = formatUtcTime(std::chrono::floor<std::chrono::seconds>(p_.wallClock()));
  state_.outcome = outcome;
  state_.error = error;
  stage_ = take ? Stage::waitingIdle : Stage::idle;
  // With no release taken, a file left from before has no use and is removed.
  if (!take) {
    std::error_code ec;
    if (std::filesystem::exists(fsPath(p_.downloadPath), ec)) (void)removeFile(p_.downloadPath);
  }
  p_.log("güncelleme: " + outcome);
  keepStateLocked();
  // Cleared together with the count below, under one lock, so a request made during this check is
  // answered by it and starts no second one.
  checkAsked_ = false;
  ++checksDone_;
  nextCheck_ = nextCheckAfter(p_.clock.now());
  changed_.notify_all();
}

void Updater::trySwitch(bool asked) {
  Release release;
  int attempts = 1;
  {
    std::lock_guard lock(mutex_);
    // Holds a value here: runOnce has just tested it, and only the updates' thread changes
    // waiting_. Copied because the switch runs without the mutex.
    release = *waiting_;
    stage_ = Stage::installing;
    const auto& note = state_.switching;
    if (note && instance::compareVersions(note->version, release.version) == 0) {
      attempts = note->attempts + 1;
    }
    // The note survives a switch that was cut short. A first try has 1, a note with 1 gives 2, and
    // a note with 2 gives 3, which is refused here.
    if (attempts > 2) {
      // Two switches to it were cut short (the till went off, the agent was ended meanwhile).
      state_.markBad(release.version);
      state_.switching.reset();
      state_.error = release.version + " iki kez kurulurken yarıda kaldı; alınmıyor";
      state_.outcome = *state_.error;
      waiting_.reset();
      stage_ = Stage::idle;
      p_.log("güncelleme: " + *state_.error);
      keepStateLocked();
      return;
    }
  }
  p_.log(std::string("güncelleme: ") + release.version + " kuruluyor (" +
         (asked ? "istek üzerine" : "kasa boşta") + ")");
  // Called without the mutex, since keepNote takes it itself and would deadlock otherwise.
  const SwitchOutcome outcome =
      p_.switcher.run(release, p_.downloadPath, attempts,
                      [this](const SwitchNote& note) { return keepNote(note); });

  std::lock_guard lock(mutex_);
  using Kind = SwitchOutcome::Kind;
  switch (outcome.kind) {
    case Kind::switched:
      // The stage stays at installing and the note is kept, so later requests for a check or an
      // install are turned away.
      stage_ = Stage::installing;
      return;
    case Kind::postponed:
      // waiting_ is kept, so a later pass tries again once the till is idle.
      stage_ = Stage::waitingIdle;
      p_.log("güncelleme ertelendi: " + outcome.message);
      return;
    case Kind::refused:
      // Unlike a failed start, a refusal does not mark the version bad, so a later check may take
      // it again.
      state_.error = outcome.message;
      state_.outcome = release.version + " kurulamadı: " + outcome.message;
      break;
    case Kind::failed:
      state_.markBad(release.version);
      state_.error = outcome.message;
      state_.outcome = release.version + " sağlıklı başlamadı, geri alındı; bu sürüm alınmayacak";
      (void)removeFile(p_.downloadPath);
      break;
  }
  state_.switching.reset();
  waiting_.reset();
  stage_ = Stage::idle;
  p_.log("güncelleme: " + state_.outcome);
  keepStateLocked();
}

Status Updater::keepNote(const SwitchNote& note) {
  std::lock_guard lock(mutex_);
  state_.switching = note;
  // The status goes back to the switcher, which thereby learns whether the note reached the disk.
  return writeUpdateState(p_.store, state_);
}

// Needs mutex_ held. A failed write is only logged; the state in memory goes on being used.
void Updater::keepStateLocked() {
  if (Status written = writeUpdateState(p_.store, state_); !written) {
    p_.log("güncelleme durumu yazılamadı: " + written.error().message);
  }
}

UpdateView Updater::viewLocked() const {
  UpdateView v;
  v.version = p_.runningVersion;
  v.bad = state_.bad;
  v.lastCheck = state_.lastCheck;
  v.error = state_.error;
  v.feed = settings_.feedUrl;
  v.outcome = state_.outcome;
  if (waiting_) v.available = waiting_->version;
  // Off hides the stage, and offWhy, when given, replaces the stored error.
  if (!on()) {
    v.state = "off";
    if (!settings_.offWhy.empty()) v.error = settings_.offWhy;
    return v;
  }
  switch (stage_) {
    case Stage::checking:
      v.state = "checking";
      break;
    case Stage::downloading:
      v.state = "downloading";
      break;
    case Stage::waitingIdle:
      v.state = "waiting_idle";
      break;
    case Stage::installing:
      v.state = "installing";
      break;
    case Stage::idle:
      // A stored error shows as failed only at rest; during a new check the stage is shown
      // instead.
      v.state = state_.error ? "failed" : "idle";
      break;
  }
  return v;
}

UpdateView Updater::view() {
  std::lock_guard lock(mutex_);
  return viewLocked();
}

UpdateView Updater::checkNow(std::chrono::milliseconds within) {
  std::unique_lock lock(mutex_);
  if (!on() || stage_ == Stage::installing) return viewLocked();
  // A check under way is the one waited for; otherwise the next one to end.
  const std::uint64_t target = checksDone_ + 1;
  checkAsked_ = true;
  changed_.notify_all();
  // Waits on the count, not on the stage: with 4 checks done it waits for the fifth, whether that
  // one is already running or yet to begin.
  changed_.wait_for(lock, within, [&] { return checksDone_ >= target || stopping_; });
  return viewLocked();
}

std::variant<UpdateView, InstallRefusal> Updater::installNow() {
  // Asked before the mutex is taken, so the gauge is not called with it held.
  std::optional<std::string> busy = p_.idle.busyWhy();
  std::lock_guard lock(mutex_);
  if (!on())
    return InstallRefusal{settings_.offWhy.empty() ? std::string(kUpdatesOff) : settings_.offWhy};
  if (stage_ == Stage::installing) return InstallRefusal{"Güncelleme zaten kuruluyor."};
  if (!waiting_ || stage_ != Stage::waitingIdle) return InstallRefusal{std::string(kNothingWaits)};
  if (busy) return InstallRefusal{*busy};
  installAsked_ = true;
  // Reset before the request is seen, so that a signal from an earlier answer does not release
  // this switch.
  replyGone_ = false;
  changed_.notify_all();
  UpdateView v = viewLocked();
  // Set in the copy only: stage_ changes later, when the thread starts the switch.
  v.state = "installing";
  return v;
}

void Updater::replySent() {
  {
    std::lock_guard lock(mutex_);
    replyGone_ = true;
  }
  changed_.notify_all();
}

}  // namespace dravok::update
