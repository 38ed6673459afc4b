#pragma once
#include <string>
#include <vector>

namespace kopru {

// The whole program behind main: console, log, library and mode. args are UTF-8.
int BridgeEntry(const std::vector<std::string>& args);

}  // namespace kopru
