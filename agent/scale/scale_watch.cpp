#include "agent/scale/scale_watch.h"

#include <algorithm>
#include <string_view>

#include "agent/scale/scale_parser.h"
#include "agent/scale/scale_read.h"
#include "agent/scale/scale_station.h"

namespace dravok::scale {

namespace {

// Polls of a pause, short enough that a stop is seen at once.
constexpr std::chrono::milliseconds kPauseStep{20};

// What the cashier would see change: the raw text alone is no change.
bool differs(const ScaleResult& a, const ScaleResult& b) {
  return a.ok != b.ok || a.weight != b.weight || a.stable != b.stable || a.errorText != b.errorText;
}

// A scale that is sent nothing talks by itself and is read line by line.
bool streams(const ScaleConfig& settings) {
  if (settings.type == "ozel") return unescape(settings.command).empty();
  if (settings.type == "enq") return false;
  return scaleCommand(settings.type).value_or("").empty();
}

bool hasTerminator(std::string_view s) {
  return std::any_of(s.begin(), s.end(), isTerminator);
}

}  // namespace

ScaleWatch::ScaleWatch(ScaleStation& station, std::shared_ptr<WatchShare> share,
                       ScaleConfig settings, serial::SerialPort port, std::chrono::seconds span,
                       Clock& clock)
    : station_(station),
      share_(std::move(share)),
      settings_(std::move(settings)),
      streaming_(streams(settings_)),
      clock_(clock),
      deadline_(clock.now() + span),
      port_(std::move(port)) {}

ScaleWatch::~ScaleWatch() {
  stop();
}

void ScaleWatch::stop() {
  stop_ = true;
  if (!io_.try_lock()) return;  // next() is reading and sees the stop within a poll
  std::lock_guard adopted(io_, std::adopt_lock);
  if (!ended_) finish();
}

void ScaleWatch::finish() {
  port_.reset();
  ended_ = true;
  station_.watchEnded(share_);
}

std::optional<ScaleWatch::Event> ScaleWatch::next() {
  std::lock_guard io(io_);
  if (ended_) return std::nullopt;
  while (true) {
    const auto now = clock_.now();
    // The first reading goes out whatever the time.
    if (stop_ || (lastSent_ && now >= deadline_)) {
      finish();
      return std::nullopt;
    }
    if (lastSent_ && now - lastSentAt_ >= kKeepAliveEvery) {
      lastSentAt_ = now;
      return Event{};
    }
    if (now < retryAt_) {
      clock_.sleep(std::min<std::chrono::milliseconds>(
          kPauseStep, std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - now)));
      continue;
    }
    std::optional<ScaleResult> reading = readOnce();
    if (!reading) continue;  // stopped
    station_.publish(share_, *reading);
    if (!reading->ok) retryAt_ = now + kRetryPause;
    if (!lastSent_ || differs(*lastSent_, *reading)) {
      lastSent_ = std::move(reading);
      lastSentAt_ = clock_.now();
      return Event{lastSent_};
    }
  }
}

std::optional<ScaleResult> ScaleWatch::readOnce() {
  if (!port_ || port_->failed()) {
    // The device went away under the watch: it may be back, under a fresh handle.
    port_.reset();
    auto opened = openScalePort(station_.ports(), settings_, clock_);
    if (!opened) return failedReading(settings_.port + " açılamadı: " + opened.error().message);
    port_.emplace(std::move(*opened));
    listened_ = false;
    pending_.clear();
  }
  if (streaming_) return nextLine();
  ScaleResult reading = transact(*port_, settings_, &stop_);
  if (stop_) return std::nullopt;
  return reading;
}

std::optional<ScaleResult> ScaleWatch::nextLine() {
  const auto anything = [](std::string_view) { return true; };
  if (!listened_) {
    // A stream first heard after a silence starts with a whole line.
    listened_ = true;
    pending_ =
        port_->readUntil(streamSilence(settings_), std::chrono::milliseconds(0), anything, &stop_);
    lineMayBeCut_ = !pending_.empty();
  }
  const auto began = clock_.now();
  const auto window = std::chrono::milliseconds(settings_.timeout);
  while (!stop_) {
    if (auto line = takeLastLine()) return parseScale(*line, settings_.decimals);
    const auto spent = clock_.now() - began;
    if (spent >= window || port_->failed()) break;
    pending_ +=
        port_->readUntil(std::chrono::duration_cast<std::chrono::milliseconds>(window - spent),
                         std::chrono::milliseconds(0), hasTerminator, &stop_);
    if (pending_.size() > serial::kReadCap) {
      // Bytes without a line end in sight: only the newest are kept, and their start is cut.
      pending_.erase(0, pending_.size() - serial::kReadCap);
      lineMayBeCut_ = true;
    }
  }
  if (stop_) return std::nullopt;
  // A whole window without a line: what came, if anything, is read as it is.
  ScaleResult reading = pending_.empty() ? failedReading(std::string(kNoDataMessage))
                                         : parseScale(pending_, settings_.decimals);
  pending_.clear();
  return reading;
}

std::optional<std::string> ScaleWatch::takeLastLine() {
  const auto lastEnd = std::find_if(pending_.rbegin(), pending_.rend(), isTerminator);
  if (lastEnd == pending_.rend()) return std::nullopt;
  const std::size_t end = pending_.size() - static_cast<std::size_t>(lastEnd - pending_.rbegin());
  std::string_view whole(pending_.data(), end);
  if (lineMayBeCut_) {
    // The port opened in the middle of a line: it ends at the first terminator.
    const auto first = std::find_if(whole.begin(), whole.end(), isTerminator);
    whole.remove_prefix(static_cast<std::size_t>(first - whole.begin()) + 1);
    lineMayBeCut_ = false;
  }
  std::optional<std::string> line;
  std::size_t start = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (!isTerminator(whole[i])) continue;
    // A line ends with all its terminators (CR LF), as a read's reply does.
    while (i + 1 < whole.size() && isTerminator(whole[i + 1])) ++i;
    if (!isTerminator(whole[start])) line = std::string(whole.substr(start, i + 1 - start));
    start = i + 1;
  }
  pending_.erase(0, end);
  return line;
}

}  // namespace dravok::scale
