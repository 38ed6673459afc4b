#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "tests/unit/agent/terminal/process_probe.h"

namespace dravok::testing {

// The supervisor waits for the children it ends, so an ended child leaves no zombie behind.
bool processRuns(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

InheritablePipe::InheritablePipe(const std::string& marker) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
  (void)!::write(fds[1], marker.data(), marker.size());
}

InheritablePipe::~InheritablePipe() {
  if (read_ != -1) ::close(static_cast<int>(read_));
  if (write_ != -1) ::close(static_cast<int>(write_));
}

}  // namespace dravok::testing
