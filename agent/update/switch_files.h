#pragma once
// What a switch does to the files beside the installed copy, and how it starts the new copy:
// small seams, the system's calls in *_windows.cpp and *_posix.cpp, fakes in the tests.

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace dravok::update {

// The installed copy and the two names beside it.
struct SwitchPaths {
  std::string installed;  // talvoren-nimbrel.exe, which the logon start runs
  std::string next;      // talvoren-nimbrel.exe.yeni: the verified release, run from there on trial
  std::string previous;  // talvoren-nimbrel.exe.eski: the old copy, kept a minute after the switch
};
SwitchPaths switchPathsIn(const std::string& appDir);

// Whether two paths name the same file: equal once cleaned lexically, letter case aside.
bool samePath(const std::string& a, const std::string& b);

class SwitchFiles {
 public:
  virtual ~SwitchFiles() = default;
  virtual Result<std::string> read(const std::string& path) = 0;
  // Replaced whole and on the disk before it returns, even across a power cut.
  virtual Status writeDurably(const std::string& path, const std::string& bytes) = 0;
  // from renamed to `to` in one step, replacing it, on the disk before it returns. Windows
  // renames a running program's file but never replaces one: while `to` runs, this fails.
  virtual Status renameOver(const std::string& from, const std::string& to) = 0;
  // Success when it is gone or was never there; fails while it runs (Windows).
  virtual Status remove(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
};
SwitchFiles& systemSwitchFiles();

// A copy of the agent started by the switch.
class StartedCopy {
 public:
  // Letting go of it leaves it running.
  virtual ~StartedCopy() = default;
  virtual bool ended() = 0;
  // Ends it at once and waits (a little) until it is gone.
  virtual void kill() = 0;
};

class CopyStarter {
 public:
  virtual ~CopyStarter() = default;
  // Starts the program with these arguments; it inherits no handle and outlives the caller.
  virtual Result<std::unique_ptr<StartedCopy>> start(const std::string& program,
                                                     const std::vector<std::string>& args) = 0;
};
CopyStarter& systemCopyStarter();

}  // namespace dravok::update
