#pragma once
#include <string>
#include <vector>

namespace dravok::kopru {

// The whole program behind main: console, log, library and mode. args are UTF-8.
int bridgeEntry(const std::vector<std::string>& args);

}  // namespace dravok::kopru
