#pragma once
// Starting other programs: a detached start, and a system tool run hidden and waited for.

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace dravok::instance {

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts the program with these arguments and does not wait for it; the child inherits no
  // handle. Fails when the program cannot be started.
  virtual Status start(const std::string& program, const std::vector<std::string>& args) = 0;

  // Runs a tool of the system folder by its bare name ("taskkill") with no console and a hidden
  // window, and waits until it ends; its exit status and output are not looked at. The tool is
  // taken from the system folder only, never from the current or the program's own folder.
  virtual Status runSystemTool(const std::string& tool, const std::vector<std::string>& args) = 0;

  virtual std::uint32_t currentProcessId() = 0;
};

// CreateProcessW on Windows; posix_spawn elsewhere.
Processes& systemProcesses();

}  // namespace dravok::instance
