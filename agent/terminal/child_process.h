#pragma once
// A child program with pipes to its standard input and output, its standard error on the null
// device, no window, and the caller's working folder and environment.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dravok::terminal {

class ChildProcess {
 public:
  // A child still running when its last owner lets go is killed and waited for.
  virtual ~ChildProcess() = default;

  // Writes all of bytes to the child's standard input.
  virtual Status write(std::string_view bytes) = 0;

  // Reads at most size bytes of what the child writes next, blocking until there are some;
  // 0 once its output has ended (it closed it or died). May run on another thread than the
  // other calls, and is ended by the child's end.
  virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;

  // Closes the child's standard input: the polite request to end.
  virtual void closeInput() = 0;

  // Waits at most limit for the child to end; true once it has.
  virtual bool waitExit(std::chrono::milliseconds limit) = 0;

  // Ends the child at once and waits until it is gone.
  virtual void kill() = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts exe with these arguments (exe itself not among them). The standard-input pipe is made
  // first, then the standard-output pipe, then the process; the first failure is returned as the
  // system reported it.
  virtual Result<std::shared_ptr<ChildProcess>> start(const std::string& exe,
                                                      const std::vector<std::string>& args) = 0;
};

ProcessLauncher& systemLauncher();

}  // namespace dravok::terminal
