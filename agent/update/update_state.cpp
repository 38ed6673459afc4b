/*
 * Turns the update state into JSON text and back, and reads and writes it through the trusted
 * store. Decoding is strict about the install id alone: without a usable one the whole text is
 * rejected, while other fields that are missing or of the wrong type fall back to a default.
 * Reading therefore ends with a usable state, either the stored one or a fresh one.
 */
#include "agent/update/update_state.h"

#include <algorithm>
#include <boost/json.hpp>

#include "agent/instance/version_compare.h"
#include "common/json/json_codec.h"

namespace dravok::update {

namespace bj = boost::json;

namespace {

// These words are stored in the file, so changing one makes a switch note written earlier
// unreadable and it is dropped on decoding.
constexpr std::string_view kTrial = "trial";
constexpr std::string_view kConfirmed = "confirmed";
constexpr std::string_view kInterrupted = "interrupted";

std::string_view phaseName(SwitchNote::Phase phase) {
  switch (phase) {
    case SwitchNote::Phase::trial:
      return kTrial;
    case SwitchNote::Phase::confirmed:
      return kConfirmed;
    case SwitchNote::Phase::interrupted:
      break;
  }
  return kInterrupted;
}

// Searches through phaseName so that both directions share one spelling; a new phase must be added
// to this list too, or it is written but not read back.
std::optional<SwitchNote::Phase> phaseNamed(std::string_view name) {
  for (auto phase :
       {SwitchNote::Phase::trial, SwitchNote::Phase::confirmed, SwitchNote::Phase::interrupted}) {
    if (phaseName(phase) == name) return phase;
  }
  return std::nullopt;
}

// A value of another type counts as missing, so callers handle one case only.
std::optional<std::string> textAt(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

bj::value textOrNull(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return bj::value(*text);
}

}  // namespace

// Equality is decided by compareVersions, not by the text, in line with how the updater compares
// releases.
bool UpdateState::isBad(std::string_view version) const {
  return std::any_of(bad.begin(), bad.end(), [&](const std::string& v) {
    return instance::compareVersions(v, version) == 0;
  });
}

void UpdateState::markBad(const std::string& version) {
  if (!isBad(version)) bad.push_back(version);
}

std::string encodeUpdateState(const UpdateState& state) {
  bj::object o;
  o["install_id"] = installIdHex(state.installId);
  bj::array bad;
  for (const auto& v : state.bad) bad.emplace_back(v);
  o["bad"] = std::move(bad);
  o["last_check"] = textOrNull(state.lastCheck);
  o["outcome"] = state.outcome;
  o["error"] = textOrNull(state.error);
  if (state.switching) {
    const SwitchNote& s = *state.switching;
    o["switch"] = bj::object{
        {"version", s.version},
        {"from", s.from},
        {"phase", phaseName(s.phase)},
        {"attempts", s.attempts},
    };
  } else {
    o["switch"] = nullptr;
  }
  return indentJson(encodeJson(bj::value(std::move(o))), "  ") + "\n";
}

std::optional<UpdateState> decodeUpdateState(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const bj::object& o = parsed->get_object();
  const auto id = textAt(o, "install_id");
  const auto installId = id ? installIdFromHex(*id) : std::nullopt;
  if (!installId) return std::nullopt;
  UpdateState state;
  state.installId = *installId;
  if (const bj::value* bad = o.if_contains("bad"); bad && bad->is_array()) {
    for (const bj::value& v : bad->get_array()) {
      // Goes through markBad, so a version listed twice in the file is kept once.
      if (v.is_string()) state.markBad(std::string(v.get_string()));
    }
  }
  state.lastCheck = textAt(o, "last_check");
  state.outcome = textAt(o, "outcome").value_or("");
  state.error = textAt(o, "error");
  if (const bj::value* s = o.if_contains("switch"); s && s->is_object()) {
    const bj::object& note = s->get_object();
    const auto version = textAt(note, "version");
    const auto phaseText = textAt(note, "phase");
    const auto phase = phaseText ? phaseNamed(*phaseText) : std::nullopt;
    const bj::value* attempts = note.if_contains("attempts");
    // A note without a version or a known phase is dropped alone; the rest of the state still
    // counts.
    if (version && !version->empty() && phase) {
      SwitchNote n;
      n.version = *version;
      n.from = textAt(note, "from").value_or("");
      n.phase = *phase;
      // Out of 1 to 100 the default of 1 stays: 0 or 500 is read as 1, and 3 as 3. The bound also
      // keeps the cast to int and the later addition of one from overflowing.
      if (attempts && attempts->is_int64() && attempts->get_int64() >= 1 &&
          attempts->get_int64() <= 100) {
        n.attempts = static_cast<int>(attempts->get_int64());
      }
      state.switching = std::move(n);
    }
  }
  return state;
}

// A missing file gives a fresh state without a log line; a failed read and an undecodable text are
// both logged first. The fresh id is not written here: it reaches the disk with the next
// writeUpdateState.
UpdateState readUpdateState(TrustedStore& store, const std::function<void(std::string_view)>& log) {
  auto bytes = store.read(kStateFile);
  if (bytes && *bytes) {
    if (auto state = decodeUpdateState(**bytes)) return std::move(*state);
    log("güncelleme: durum.json okunamadı; yeni bir kurulum kimliğiyle baştan başlanıyor");
  } else if (!bytes) {
    log("güncelleme: durum.json okunamadı (" + bytes.error().message +
        "); yeni bir kurulum kimliğiyle baştan başlanıyor");
  }
  UpdateState fresh;
  fresh.installId = newInstallId();
  return fresh;
}

Status writeUpdateState(TrustedStore& store, const UpdateState& state) {
  return store.write(kStateFile, encodeUpdateState(state));
}

}  // namespace dravok::update
