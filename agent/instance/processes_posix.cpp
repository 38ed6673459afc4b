#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "agent/instance/processes.h"
#include "common/system/posix_process.h"

namespace dravok::instance {

namespace {

class PosixProcesses : public Processes {
 public:
  Status start(const std::string& program, const std::vector<std::string>& args) override {
    auto started = spawnProcess({.program = program, .args = args});
    if (!started) return started.error();
    return {};
  }

  // There are no Windows system tools here; a tool of that name on the search path is run.
  Status runSystemTool(const std::string& tool, const std::vector<std::string>& args) override {
    auto started = spawnProcess({.program = tool, .args = args, .search = true});
    if (!started) return started.error();
    int status = 0;
    while (waitpid(*started, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
  }

  std::uint32_t currentProcessId() override { return static_cast<std::uint32_t>(getpid()); }
};

}  // namespace

Processes& systemProcesses() {
  static PosixProcesses processes;
  return processes;
}

}  // namespace dravok::instance
