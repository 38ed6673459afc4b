#pragma once
// The requests the till is serving, for whoever waits for a quiet moment (the update's switch):
// every routed request counts but those of quiet paths, from before its handler runs until it
// returns. While the gate is closed, counted requests are answered 503 at once instead.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/http/front.h"
#include "agent/http/message.h"
#include "common/clock.h"

namespace dravok::http {

// The 503 of a counted request while the gate is closed.
inline constexpr const char* kGateClosed =
    "Nimbrel güncelleniyor; birkaç saniye sonra yeniden deneyin.";

class RequestActivity {
 public:
  // quiet: the paths that never count ("/ping", say).
  explicit RequestActivity(std::vector<std::string> quiet, Clock& clock = systemClock());

  // For frontPhase: counts each counted request's handler, or answers it while the gate is closed.
  RouteHook hook();

  // The paths of the counted requests being served now, one entry each.
  std::vector<std::string> inService();
  // Since the last counted request began or ended; since this was made while none came.
  std::chrono::steady_clock::duration quietFor();
  // Closes the gate; the counted requests that were already in service when it closed.
  std::vector<std::string> closeGate();
  void openGate();

 private:
  class Counted;
  bool counts(const std::string& path) const;
  void began(const std::string& path);
  void ended(const std::string& path);

  std::vector<std::string> quiet_;
  Clock& clock_;
  std::mutex mutex_;
  std::multimap<std::string, int> serving_;  // path → one entry per request
  Clock::TimePoint last_;
  bool closed_ = false;
};

}  // namespace dravok::http
