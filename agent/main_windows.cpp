// Entry of the windowed program: the arguments arrive as UTF-16 and go on as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "agent/main/agent_main.h"
#include "common/text/utf.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(dravok::fromWide(argv[i]));
  return dravok::agentMain(args);
}
