/*
 * Turns journal steps into the words that lines carry, and back, by linear search of one table, so
 * the two directions cannot disagree.
 */
#include "common/journal/journal_step.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dravok::journal {

namespace {

// A new step needs a row here and a larger count; without its row, stepName gives an empty name
// for it.
constexpr std::array<std::pair<Step, std::string_view>, 14> kNames{{
    {Step::received, "received"},
    {Step::sent, "sent"},
    {Step::resumed, "resumed"},
    {Step::opened, "opened"},
    {Step::lines, "lines"},
    {Step::payment, "payment"},
    {Step::answered, "answered"},
    {Step::closing, "closing"},
    {Step::closed, "closed"},
    {Step::notClosed, "not_closed"},
    {Step::cancelling, "cancelling"},
    {Step::cancelled, "cancelled"},
    {Step::reply, "reply"},
    {Step::replayed, "replayed"},
}};

}  // namespace

std::string_view stepName(Step step) {
  const auto it = std::find_if(kNames.begin(), kNames.end(),
                               [&](const auto& entry) { return entry.first == step; });
  return it == kNames.end() ? std::string_view() : it->second;
}

std::optional<Step> stepNamed(std::string_view name) {
  // The match is exact, letter case included: "sent" finds Step::sent, "Sent" finds nothing.
  const auto it = std::find_if(kNames.begin(), kNames.end(),
                               [&](const auto& entry) { return entry.second == name; });
  if (it == kNames.end()) return std::nullopt;
  return it->first;
}

}  // namespace dravok::journal
