// Entry of pos-kopru.exe: the arguments arrive as UTF-16 and go on as UTF-8.
#include <string>
#include <vector>

#include "bridge-program/program/bridge_entry.h"
#include "common/text/utf.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(dravok::fromWide(argv[i]));
  return dravok::kopru::bridgeEntry(args);
}
