#pragma once
// durum.json in the update state folder: what the update keeps across starts beside the trusted
// metadata. The install's random id (its place in every staged rollout), the versions marked bad,
// the last check and what came of it, and the switch under way, which the agent that hands the
// till over and the copy that takes it read and write in turn.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/update/rollout.h"
#include "agent/update/trusted_store.h"

namespace dravok::update {

inline constexpr std::string_view kStateFile = "durum.json";

// A switch to another version, from its start by the old agent to the end of its hand-over.
struct SwitchNote {
  enum class Phase {
    trial,      // the new copy was started; the old agent waits for it to come up healthy
    confirmed,  // it came up healthy; the old agent ends and the new copy takes the installed name
    interrupted,  // cut short during its trial (a power cut, a killed agent); nobody carries it on
  };
  std::string version;  // the release's
  std::string from;     // the version that started the switch
  Phase phase = Phase::trial;
  // Switches to this version begun so far and not seen to an end (a power cut, a killed agent):
  // the third is not tried, and the version is marked bad.
  int attempts = 1;
};

struct UpdateState {
  InstallId installId{};
  std::vector<std::string> bad;          // versions never taken again, in the order marked
  std::optional<std::string> lastCheck;  // ISO 8601 UTC, "2027-01-03T23:00:00Z"
  std::string outcome;                   // what came of the last check or switch, in Turkish
  std::optional<std::string> error;      // its failure, when it failed
  std::optional<SwitchNote> switching;

  bool isBad(std::string_view version) const;
  // Marked bad once.
  void markBad(const std::string& version);
};

// The state in store. A missing file is a new install: a fresh id. A spoiled one (not JSON, no
// usable id) is started afresh too, told to `log`, so that updates go on; versions marked bad in
// it are lost, and a bad one is then tried once more.
UpdateState readUpdateState(TrustedStore& store, const std::function<void(std::string_view)>& log);
// Writes it whole (durably: the old state or the new one, even across a power cut).
Status writeUpdateState(TrustedStore& store, const UpdateState& state);

std::string encodeUpdateState(const UpdateState& state);
std::optional<UpdateState> decodeUpdateState(std::string_view text);

}  // namespace dravok::update
