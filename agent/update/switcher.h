#pragma once
// The switch to a verified release, run by the agent that hands the till over and watches the
// new copy come up. The installed copy is never moved or written meanwhile: the release is
// written beside it (talvoren-nimbrel.exe.yeni) and started from there, so that a power cut at
// any moment leaves the old installed copy, whole, for the next logon start. Only a copy that
// has come up healthy takes the installed name, by one rename of its own once this agent has
// ended (settler.h). One that does not come up is ended and marked bad, and this agent serves
// again as if nothing had happened.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/update/switch_files.h"
#include "agent/update/update_client.h"
#include "agent/update/update_state.h"
#include "common/clock.h"

namespace dravok::update {

// What the agent lends the new copy while it tries: its port and its devices.
class Handover {
 public:
  virtual ~Handover() = default;
  // From now on requests that would make the till busy are refused (503); why the till is busy
  // all the same (a request that came in just before, a scale watch), or nothing.
  virtual std::optional<std::string> holdRequests() = 0;
  virtual void releaseRequests() = 0;
  // No more serving: the port is free when it returns (a reply on its way out goes first).
  virtual void stopServing() = 0;
  // Serving again, the port bound anew, when it returns.
  virtual void serveAgain() = 0;
  // The register's bridge stopped and none started, the held receipts left alone: the new copy
  // starts its own.
  virtual void letDevicesGo() = 0;
  virtual void takeDevicesBack() = 0;
  // The switch is done: this process ends (in the tests, it returns).
  virtual void endProcess() = 0;
};

struct SwitchTimes {
  // The new copy must answer "/ping" with its version within this...
  std::chrono::milliseconds healthy{60000};
  // ...asked this often.
  std::chrono::milliseconds poll{500};
  // For a killed copy's file to come free.
  std::chrono::milliseconds release{10000};
};

struct SwitchOutcome {
  enum class Kind {
    switched,   // the new copy is healthy; this agent ends
    postponed,  // the till became busy: nothing was changed, the release still waits
    refused,    // it could not be tried here (a file could not be written): not the release's fault
    failed,     // the new copy did not come up healthy: the release is bad
  };
  Kind kind = Kind::failed;
  std::string message;  // Turkish: what happened
};

struct SwitchParts {
  SwitchPaths paths;
  SwitchFiles& files;
  CopyStarter& starter;
  Handover& handover;
  // The version that answers "/ping" on the agent's port: "" when none answers.
  std::function<std::string()> pingVersion;
  Clock& clock;
  std::function<void(std::string_view)> log;
  std::string runningVersion;
  SwitchTimes times = {};
};

class Switcher {
 public:
  explicit Switcher(SwitchParts parts) : p_(std::move(parts)) {}

  // Keeps the note of the switch under way in durum.json, on the disk; the caller clears it with
  // the outcome.
  using NoteKeeper = std::function<Status(const SwitchNote&)>;

  // Switches to release, whose verified file is at download; `attempts` counts this one among
  // the switches to it begun so far. Returns only when this agent goes on serving (postponed,
  // refused, failed), or after endProcess (switched).
  SwitchOutcome run(const Release& release, const std::string& download, int attempts,
                    const NoteKeeper& keepNote);

 private:
  // The new copy did not come up: it is ended, its file removed, this agent serves again.
  SwitchOutcome undo(StartedCopy* copy, SwitchOutcome::Kind kind, std::string why);

  SwitchParts p_;
};

}  // namespace dravok::update
