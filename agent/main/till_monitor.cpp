#include "agent/main/till_monitor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "agent/print/held/held_receipt.h"
#include "agent/printer/drawer_state.h"
#include "common/clock.h"
#include "common/journal/journal_index.h"
#include "common/system/process_memory.h"
#include "common/version.h"

namespace dravok {

namespace {

// Enough of the sale journal's end for the keys that may still be open: a key without an end
// is written within its request's few minutes.
constexpr std::size_t kSaleKeysRead = 1000;

std::optional<std::int64_t> ageOf(const std::optional<Clock::TimePoint>& at, Clock::TimePoint now) {
  if (!at) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(now - *at).count();
}

}  // namespace

TillMonitor::TillMonitor(TillParts parts) : parts_(std::move(parts)), startedAt_(unixSeconds()) {}

TillMonitor::~TillMonitor() {
  thread_.request_stop();
}

void TillMonitor::start() {
  // A keyed sale's end is on the journal now: its open key goes at once, not 30 s later.
  parts_.link.onKeyedEnd([this] { refreshSoon(); });
  thread_ = std::jthread([this](std::stop_token stop) {
    std::stop_callback wake(stop, [this] {
      std::lock_guard lock(mutex_);
      woken_.notify_all();
    });
    while (!stop.stop_requested()) {
      refresh();
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, print::kSurveyEvery, [&] { return stop.stop_requested() || soon_; });
      soon_ = false;
    }
  });
}

void TillMonitor::refreshSoon() {
  std::lock_guard lock(mutex_);
  soon_ = true;
  woken_.notify_all();
}

void TillMonitor::refresh() {
  parts_.survey.refresh();
  const journal::JournalIndex index =
      journal::readJournalTail(parts_.saleJournalPath, kSaleKeysRead);
  std::size_t open = 0;
  for (const auto& key : index.order()) {
    const journal::KeyedRequest* request = index.find(key);
    if (request != nullptr && request->received && !request->reply) ++open;
  }
  openSaleKeys_ = open;
}

std::size_t TillMonitor::openKeys() {
  // A keyed request with the bridge now may not have its first line on the disk yet; one left
  // without an end by a crash is only on the disk.
  const std::size_t sales = std::max(openSaleKeys_.load(), parts_.link.keyedUnderWay());
  return sales + parts_.keyedPrints.openKeys();
}

core::HealthReport TillMonitor::report() {
  core::HealthReport r;
  r.version = kVersion;
  const auto now = std::chrono::steady_clock::now();
  r.uptimeSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - started_).count();
  for (const auto& p : parts_.survey.printers()) {
    r.printers.push_back({p.name, p.kind, std::string(printer::statusName(p.status)),
                          std::string(printer::drawerName(p.drawer)), ageOf(p.at, now)});
    if (auto problem = printer::statusProblem(p.status, p.name)) {
      r.problems.push_back(std::move(*problem));
    }
  }
  const auto held = parts_.held.glance();
  r.heldCount = held.size();
  if (!held.empty()) r.heldOldest = print::held::isoTime(held.front().since);
  for (const auto& h : held) {
    if (h.state == print::held::HeldReceipt::State::unknown) {
      r.problems.push_back(h.printer +
                           " yazıcısındaki bir fişin yazdırılıp yazdırılmadığı bilinmiyor; "
                           "kağıda bakın");
    }
  }
  const auto counts = parts_.bridge.counts();
  const auto link = parts_.link.state();
  r.bridgeRunning = counts.running;
  r.bridgeConnected = link.connected;
  r.bridgeLastError = link.lastError;
  // A register never asked for is no problem; one that could not be reached the last time is.
  if (link.asked && !link.connected && link.lastError) {
    r.problems.emplace_back("Yazarkasaya ulaşılamıyor");
  }
  r.openKeys = openKeys();
  r.scaleWatch = parts_.scale.watchedPort();
  return r;
}

void TillMonitor::addTo(core::MetricRegistry& registry) {
  using Kind = core::ValueFamily::Kind;
  using Sample = core::SampledFamily::Sample;
  const auto add = [&](Kind kind, std::string name, std::string help,
                       std::vector<std::string> labels, std::function<Sample()> sample) {
    families_.push_back(std::make_unique<core::SampledFamily>(
        kind, std::move(name), std::move(help), std::move(labels), std::move(sample)));
    registry.add(*families_.back());
  };
  add(Kind::gauge, "nimbrel_printer_status",
      "Each printer's status as last asked: 1 for the current one, 0 for the others.",
      {"printer", "status"}, [this] {
        Sample out;
        for (const auto& p : parts_.survey.printers()) {
          for (const auto status : printer::allStatuses()) {
            out.push_back({{p.name, std::string(printer::statusName(status))},
                           p.status == status ? 1.0 : 0.0});
          }
        }
        return out;
      });
  add(Kind::counter, "nimbrel_bridge_starts_total", "Bridge processes started.", {}, [this] {
    return Sample{{{}, static_cast<double>(parts_.bridge.counts().starts)}};
  });
  add(Kind::counter, "nimbrel_bridge_crashes_total",
      "Bridge processes that ended without being asked to.", {}, [this] {
        return Sample{{{}, static_cast<double>(parts_.bridge.counts().crashes)}};
      });
  add(Kind::gauge, "nimbrel_journal_open_keys",
      "Keyed requests (sales, register commands, receipts) without an end in their journals.", {},
      [this] {
        return Sample{{{}, static_cast<double>(openKeys())}};
      });
  add(Kind::gauge, "nimbrel_build_info", "The agent's version.", {"version"}, [] {
    return Sample{{{kVersion}, 1.0}};
  });
  add(Kind::gauge, "process_resident_memory_bytes", "Resident memory of the agent's process.", {},
      [] {
        return Sample{{{}, static_cast<double>(residentBytes())}};
      });
  add(Kind::gauge, "process_start_time_seconds",
      "When the agent's process started, in seconds since 1970.", {}, [this] {
        return Sample{{{}, static_cast<double>(startedAt_)}};
      });
}

}  // namespace dravok
