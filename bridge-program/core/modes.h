#pragma once
// The bridge's command-line modes: "servis", "deneme", the technician console modes and the
// one-shot request.

#include <iosfwd>
#include <string>
#include <vector>

#include "bridge-program/core/pos_kopru.h"

namespace kopru {

struct ModeContext {
  PosKopru& kopru;
  std::istream& in;
  std::ostream& out;
  std::string exeFolder;  // the console modes keep the vendor log beside the executable
  std::chrono::milliseconds keepalivePeriod;
};

// args[0] is the program; returns the exit code.
int BridgeMain(const std::vector<std::string>& args, ModeContext& ctx);

}  // namespace kopru
