#pragma once
// Where the bridge code's log lines go; tests replace it.

#include <functional>
#include <string_view>

namespace dravok::terminal {

using LogHook = std::function<void(std::string_view)>;

}  // namespace dravok::terminal
