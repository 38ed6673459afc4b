#include <cstdio>

#include "agent/install/caller_console.h"

namespace dravok::install {

void tellCaller(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace dravok::install
