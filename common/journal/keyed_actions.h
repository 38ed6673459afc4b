#pragma once
// Which terminal actions an idempotency key applies to: the agent passes a key on only for them,
// and the bridge journals only them.

#include <algorithm>
#include <array>
#include <string_view>

namespace dravok::journal {

// Read only: a repeat of them changes nothing, so a key means nothing to them.
inline constexpr std::array<std::string_view, 3> kReadOnlyActions{"test", "status", "release"};

// Whether an action moves money or changes the register.
inline bool keyApplies(std::string_view action) {
  return std::find(kReadOnlyActions.begin(), kReadOnlyActions.end(), action) ==
         kReadOnlyActions.end();
}

}  // namespace dravok::journal
