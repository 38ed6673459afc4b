#pragma once
// "/health" and "/metrics": how the till is, for monitoring, answered from what is already
// known (no device is asked, nothing but cached state is read), so that they may be called
// every few seconds; and the agent's metrics in the Prometheus text format.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/metrics.h"
#include "agent/http/router.h"

namespace dravok::core {

struct HealthPrinter {
  std::string name, kind, status, drawer;
  std::optional<std::int64_t> ageSeconds;  // since it told its status; none while it never has
};

// The agent's own updates, as "/update" tells them in short.
struct HealthUpdate {
  std::string state;  // as "/update" names it
  std::optional<std::string> available, lastCheck, error;
};

struct HealthReport {
  std::string version;
  std::int64_t uptimeSeconds = 0;
  std::vector<HealthPrinter> printers;
  std::size_t heldCount = 0;
  std::optional<std::string> heldOldest;  // when the oldest held receipt was held (UTC)
  bool bridgeRunning = false;
  bool bridgeConnected = false;
  std::optional<std::string> bridgeLastError;
  std::size_t openKeys = 0;               // keyed requests without an end in their journals
  std::optional<std::string> scaleWatch;  // the watched port
  std::optional<HealthUpdate> update;     // none: the field is left out
  // What needs a person, in Turkish, name first; empty when all is well.
  std::vector<std::string> problems;
};

using HealthSource = std::function<HealthReport()>;

// The report's JSON, as "/health" answers it.
std::string healthJson(const HealthReport& report);

void addHealthRoutes(http::Router& router, HealthSource health, const MetricRegistry& metrics);

}  // namespace dravok::core
