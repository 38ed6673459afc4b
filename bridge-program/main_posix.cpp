#include <string>
#include <vector>

#include "bridge-program/program/bridge_entry.h"

int main(int argc, char** argv) {
  return dravok::kopru::bridgeEntry(std::vector<std::string>(argv, argv + argc));
}
