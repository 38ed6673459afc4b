#pragma once
// The agent's updates wired to the rest of it: the pieces of agent/update/ built on the real
// seams (WinHTTP, the state folder, the files beside the installed copy), the till's busy
// probes of each area, and the hand-over of the port and the devices to a new copy on trial.

#include <functional>
#include <string>
#include <vector>

#include "agent/core/config.h"
#include "agent/core/core_routes.h"
#include "agent/http/front.h"
#include "agent/http/router.h"
#include "agent/update/till_activity.h"

namespace dravok {

class ServingLoop;

// What the switch asks of the till's devices while a new copy tries.
struct LentDevices {
  std::function<void()> letGo;
  std::function<void()> takeBack;
};

class AgentUpdates {
 public:
  // Whether this program was started on trial by an agent switching to it.
  static bool onTrial(const std::string& exePath);

  // The routes, the busy probes and the status page's part; the returned hook counts the
  // requests for the front.
  http::RouteHook prepare(http::Router& router, const core::Config& config,
                          std::vector<update::BusyProbe> probes, LentDevices devices);
  // Once serving: the trial's hand-over first, then the checks.
  void begin(ServingLoop& serving);
  // For the status page.
  core::UpdateListing listing();
};

AgentUpdates& agentUpdates();

}  // namespace dravok
