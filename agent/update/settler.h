#pragma once
// What every start of the agent does about a switch, before its updates begin. A copy started
// on trial (from talvoren-nimbrel.exe.yeni) waits until the agent that started it has seen it
// healthy and ended, then takes the installed name by one rename, keeping the old copy beside as
// talvoren-nimbrel.exe.eski for a minute of health. Any other start clears what an interrupted
// switch left: a release file that never took over, a note of a switch that no process carries
// on any more.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "agent/update/switch_files.h"
#include "agent/update/trusted_store.h"
#include "common/clock.h"

namespace dravok::update {

struct SettleTimes {
  // How long a copy on trial waits to be confirmed before it gives up taking the installed
  // name (it serves on from where it is; the next start is the installed copy's).
  std::chrono::milliseconds confirmation{180000};
  // How long it tries to take the name: the old agent's file is in use until that has ended.
  std::chrono::milliseconds rename{30000};
  std::chrono::milliseconds poll{250};
  // The old copy is removed after this long without a crash.
  std::chrono::milliseconds keepPrevious{60000};
};

struct SettleParts {
  SwitchPaths paths;
  std::string exePath;  // this process's own program
  std::string version;  // this program's version
  SwitchFiles& files;
  TrustedStore& store;  // the update state folder, where durum.json is
  Clock& clock;
  std::function<void(std::string_view)> log;
  SettleTimes times = {};
};

// Whether this program runs on trial: from the release's file beside the installed copy.
bool onTrial(const SwitchPaths& paths, const std::string& exePath);

class Settler {
 public:
  explicit Settler(SettleParts parts) : p_(std::move(parts)) {}

  // The trial's hand-over, or the clearing of an interrupted switch; returns once the updates
  // may begin.
  void settle();
  // Whether an old copy lies beside, to be removed once this one has served for keepPrevious.
  bool previousWaits();
  void removePrevious();
  const SettleTimes& times() const { return p_.times; }

 private:
  void takeOver();
  void clearInterrupted();

  SettleParts p_;
};

}  // namespace dravok::update
