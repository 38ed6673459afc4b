#include <windows.h>

#include "common/system/windows_handles.h"
#include "tests/unit/agent/terminal/process_probe.h"

namespace dravok::testing {

bool processRuns(long pid) {
  const UniqueKernelObject process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return false;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

InheritablePipe::InheritablePipe(const std::string& marker) {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, &inheritable, 0)) return;
  DWORD written = 0;
  WriteFile(w, marker.data(), static_cast<DWORD>(marker.size()), &written, nullptr);
  read_ = reinterpret_cast<long long>(r);
  write_ = reinterpret_cast<long long>(w);
}

InheritablePipe::~InheritablePipe() {
  if (read_ != -1) CloseHandle(reinterpret_cast<HANDLE>(read_));
  if (write_ != -1) CloseHandle(reinterpret_cast<HANDLE>(write_));
}

}  // namespace dravok::testing
