#include "agent/scale/scale_station.h"

#include "common/text/ascii.h"

namespace dravok::scale {

std::string watchRunsMessage(const std::string& port) {
  return port + " portunda canlı tartım izleniyor; izleme bitince yeniden deneyin.";
}

std::string printerPortMessage(const std::string& port, const std::string& printer) {
  return port + " portuna “" + printer + "” fiş yazıcısı bağlı; terazi başka bir porttan okunmalı.";
}

std::optional<ScaleRefusal> ScaleStation::printersPort(const std::string& port) const {
  if (!printerAt_) return std::nullopt;
  const auto printer = printerAt_(port);
  if (!printer) return std::nullopt;
  return ScaleRefusal{409, printerPortMessage(toAsciiUpper(port), *printer)};
}

std::variant<ScaleResult, ScaleRefusal> ScaleStation::read(const ScaleConfig& settings) {
  if (auto refused = printersPort(settings.port)) return *refused;
  std::unique_lock lock(mutex_);
  while (watch_) {
    if (!equalsIgnoreAsciiCase(watch_->port, settings.port)) {
      return ScaleRefusal{409, watchRunsMessage(watch_->port)};
    }
    // The watch has the port: its latest reading is this read's, the first one waited for as
    // long as a read of its own would have waited.
    const std::shared_ptr<WatchShare> share = watch_;
    const auto window = std::chrono::milliseconds(withScaleDefaults(settings).timeout);
    ++waits_.reads;
    const bool came =
        changed_.wait_for(lock, window, [&] { return share->latest || share->ended; });
    --waits_.reads;
    if (share->latest) return *share->latest;
    if (!came) return failedReading(std::string(kNoDataMessage));
    // The watch ended before its first reading: the port is free again.
  }
  ++readsUnderWay_;
  lock.unlock();
  ScaleResult result = reader_.read(settings);
  lock.lock();
  --readsUnderWay_;
  changed_.notify_all();
  return result;
}

std::variant<std::shared_ptr<ScaleWatch>, ScaleRefusal> ScaleStation::watch(
    const ScaleConfig& request, std::chrono::seconds span) {
  if (auto refused = printersPort(request.port)) return *refused;
  const ScaleConfig settings = withScaleDefaults(request);
  auto share = std::make_shared<WatchShare>();
  share->port = request.port;
  {
    std::unique_lock lock(mutex_);
    if (watch_) return ScaleRefusal{409, watchRunsMessage(watch_->port)};
    // Taken at once, so reads that come from now on see the watch; a read already under way
    // ends within its window.
    watch_ = share;
    ++waits_.watches;
    changed_.wait(lock, [&] { return readsUnderWay_ == 0; });
    --waits_.watches;
  }
  auto opened = openScalePort(ports_, settings, clock_);
  if (!opened) {
    watchEnded(share);
    return ScaleRefusal{500, request.port + " açılamadı: " + opened.error().message};
  }
  return std::make_shared<ScaleWatch>(*this, share, settings, std::move(*opened), span, clock_);
}

StationWaits ScaleStation::waiting() {
  std::lock_guard lock(mutex_);
  return waits_;
}

bool ScaleStation::watching() {
  std::lock_guard lock(mutex_);
  return watch_ != nullptr;
}

void ScaleStation::publish(const std::shared_ptr<WatchShare>& share, const ScaleResult& reading) {
  std::lock_guard lock(mutex_);
  share->latest = reading;
  changed_.notify_all();
}

void ScaleStation::watchEnded(const std::shared_ptr<WatchShare>& share) {
  std::lock_guard lock(mutex_);
  share->ended = true;
  if (watch_ == share) watch_.reset();
  changed_.notify_all();
}

std::optional<std::string> ScaleStation::watchedPort() {
  // A watch opening its port holds the lock meanwhile: monitoring gets what it saw last.
  std::unique_lock lock(mutex_, std::try_to_lock);
  std::lock_guard seen(seenMutex_);
  if (lock) lastWatched_ = watch_ && !watch_->ended ? std::optional(watch_->port) : std::nullopt;
  return lastWatched_;
}

}  // namespace dravok::scale
