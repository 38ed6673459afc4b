#pragma once
// The bridge's command-line modes: "servis", "deneme", the technician console modes and the
// one-shot request.

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "bridge-program/console/console.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

struct ModeContext {
  RegisterSession& session;
  std::istream& in;
  std::ostream& out;
  Console& console;       // the technician modes' screen and keyboard
  std::string exeFolder;  // the console modes keep the vendor log beside the executable
  std::chrono::milliseconds keepalivePeriod;
  // The journal of keyed requests, read when the service starts; "" keeps none (tests).
  std::string journalPath;
};

// args[0] is the program; returns the exit code.
int bridgeMain(const std::vector<std::string>& args, ModeContext& ctx);

}  // namespace dravok::kopru
