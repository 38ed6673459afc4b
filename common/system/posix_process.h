#pragma once
// Starting a program through posix_spawn; only for *_posix.cpp files.

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "common/result.h"

namespace dravok {

struct ProcessSpawn {
  std::string program;
  std::vector<std::string> args;  // after the program
  bool search = false;            // a bare name is looked up along PATH
  // Changes to the child's descriptors (pipes on its standard handles); none when null.
  const posix_spawn_file_actions_t* fileActions = nullptr;
};

// Starts the program with the caller's environment and answers its process id; the caller waits
// for it. Errors carry the system's text.
Result<pid_t> spawnProcess(const ProcessSpawn& spawn);

}  // namespace dravok
