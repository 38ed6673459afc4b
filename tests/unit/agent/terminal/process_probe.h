#pragma once
// Whether a process of this machine still runs, by its id; and a handle that a careless child
// start would hand on.

#include <string>

namespace dravok::testing {

bool processRuns(long pid);

// A pipe with both ends inheritable (on Windows) or kept across exec (elsewhere), holding
// `marker` unread: what another part of the agent might hold while the bridge starts.
class InheritablePipe {
 public:
  explicit InheritablePipe(const std::string& marker);
  ~InheritablePipe();
  InheritablePipe(const InheritablePipe&) = delete;
  InheritablePipe& operator=(const InheritablePipe&) = delete;

 private:
  long long read_ = -1;
  long long write_ = -1;
};

}  // namespace dravok::testing
