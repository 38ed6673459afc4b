#include "common/system/posix_process.h"

#include "common/system/posix_io.h"

extern char** environ;

namespace dravok {

Result<pid_t> spawnProcess(const ProcessSpawn& spawn) {
  std::vector<std::string> arguments{spawn.program};
  arguments.insert(arguments.end(), spawn.args.begin(), spawn.args.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = spawn.search ? ::posix_spawnp(&pid, spawn.program.c_str(), spawn.fileActions,
                                                   nullptr, argv.data(), environ)
                                  : ::posix_spawn(&pid, spawn.program.c_str(), spawn.fileActions,
                                                  nullptr, argv.data(), environ);
  if (failed != 0) return errnoError(failed);
  return pid;
}

}  // namespace dravok
