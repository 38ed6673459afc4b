#pragma once
// "/diagnostics": the support bundle, a zip that a technician downloads and mails (named
// nimbrel-destek-<date>.zip): the agent's, the bridge's and the register library's logs, the
// settings, the status page, "/health" and "/metrics" as they are now, and the end of each
// journal, every file with its secrets taken out before it is written (redaction.h).

#include <ctime>
#include <functional>
#include <string>

#include "agent/http/router.h"
#include "common/result.h"

namespace dravok::core::support {

struct BundleSources {
  std::string appDir;                       // where the logs, the settings and the journals lie
  std::function<std::string()> statusPage;  // its HTML, without the last receipt's picture
  std::function<std::string()> health;      // "/health"'s JSON
  std::function<std::string()> metrics;     // "/metrics"'s text
};

// The most of a log or a journal that goes in: its end.
inline constexpr std::size_t kMostOfEachFile = 1 << 20;

// The bundle's zip, made at `now` (local time: the files' times and the name's date).
Result<std::string> supportBundle(const BundleSources& sources, const std::tm& now);
// "nimbrel-destek-2027-01-03.zip".
std::string bundleName(const std::tm& now);

void addSupportRoute(http::Router& router, BundleSources sources);

}  // namespace dravok::core::support
