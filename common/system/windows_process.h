#pragma once
// Starting a program through CreateProcessW; only for *_windows.cpp files.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/system/windows_handles.h"

namespace dravok {

// The standard handles of a child; each must be inheritable.
struct ChildStdHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

struct ProcessLaunch {
  std::string program;            // full path; never searched for along any path
  std::vector<std::string> args;  // after the program, quoted as windowsCommandLine does
  bool hidden = false;            // no console (CREATE_NO_WINDOW) and a hidden window
  // No console at all (DETACHED_PROCESS), for a console program that speaks only through its
  // standard handles: no console host is started for it, which under Wine would inherit the
  // child's handles and keep its output open after the child was killed.
  bool detached = false;
  // With these the child inherits exactly these three handles; without, it inherits none.
  std::optional<ChildStdHandles> stdHandles = std::nullopt;
  // The child runs in a job of its own that ends it when the job's handle closes: with the
  // StartedProcess, or with the caller however it ends (killed, crashed).
  bool endWithCaller = false;
};

struct StartedProcess {
  UniqueKernelObject process;
  UniqueKernelObject thread;
  UniqueKernelObject job;  // held while the child may run, when endWithCaller
};

// Starts the program in the caller's working folder with the caller's environment. Errors carry
// the system's text and code.
Result<StartedProcess> startProcess(const ProcessLaunch& launch);

}  // namespace dravok
