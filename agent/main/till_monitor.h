#pragma once
// What monitoring sees of the whole till, gathered from every area without waiting for a
// device: the printers as last asked (asked again every 30 s in the background), the held
// receipts, the bridge and the register's link, the journals' open keys, the scale's watch; the
// "/health" report and the sampled metrics.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "agent/core/health.h"
#include "agent/core/metrics.h"
#include "agent/print/held/held_receipts.h"
#include "agent/print/keyed/keyed_prints.h"
#include "agent/print/print_survey.h"
#include "agent/scale/scale_station.h"
#include "agent/terminal/bridge_supervisor.h"
#include "agent/terminal/register_link.h"

namespace dravok {

struct TillParts {
  print::PrinterSurvey& survey;
  print::held::HeldReceipts& held;
  print::keyed::KeyedPrints& keyedPrints;
  terminal::BridgeSupervisor& bridge;
  terminal::RegisterLink& link;
  scale::ScaleStation& scale;
  std::string saleJournalPath;
};

class TillMonitor {
 public:
  explicit TillMonitor(TillParts parts);
  ~TillMonitor();

  // The background asking (the printers and the sale journal's open keys), at once and then
  // every 30 s.
  void start();
  core::HealthReport report();
  // The sampled families: printer statuses, bridge starts and crashes, open keys, the build,
  // the process's memory and start.
  void addTo(core::MetricRegistry& registry);

 private:
  void refresh();
  std::size_t openKeys();
  // The next background asking now, not at its time.
  void refreshSoon();

  TillParts parts_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  const std::int64_t startedAt_;  // seconds since 1970
  std::atomic<std::size_t> openSaleKeys_{0};
  std::vector<std::unique_ptr<core::MetricFamily>> families_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool soon_ = false;
  std::jthread thread_;
};

}  // namespace dravok
