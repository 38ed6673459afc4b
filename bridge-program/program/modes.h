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
  // The lock that one service bridge per application folder holds; "" takes none (tests).
  std::string lockPath = {};
  // How long a service bridge waits for another one to end before it refuses to serve.
  std::chrono::milliseconds lockWait = std::chrono::seconds(3);
};

// args[0] is the program; returns the exit code.
int bridgeMain(const std::vector<std::string>& args, ModeContext& ctx);

}  // namespace dravok::kopru
