#include <windows.h>

#include "common/windows_handles.h"
#include "tests/unit/agent/bridge/process_probe.h"

namespace dravok::testing {

bool processRuns(long pid) {
  const UniqueKernelObject process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return false;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace dravok::testing
