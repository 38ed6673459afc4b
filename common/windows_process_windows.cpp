#include "common/windows_process.h"

#include "common/utf.h"
#include "common/win_error.h"
#include "common/windows_command_line.h"

namespace dravok {

Result<StartedProcess> startProcess(const ProcessLaunch& launch) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  DWORD flags = 0;
  if (launch.hidden) {
    flags |= CREATE_NO_WINDOW;
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  if (launch.stdHandles) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = launch.stdHandles->input;
    startup.hStdOutput = launch.stdHandles->output;
    startup.hStdError = launch.stdHandles->error;
  }
  const std::wstring application = toWide(launch.program);
  std::wstring commandLine = toWide(windowsCommandLine(launch.program, launch.args));
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(),            // lpApplicationName: this file, no search
                      commandLine.data(),             // lpCommandLine: writable, program first
                      nullptr,                        // lpProcessAttributes
                      nullptr,                        // lpThreadAttributes
                      launch.stdHandles.has_value(),  // bInheritHandles
                      flags,                          // dwCreationFlags
                      nullptr,                        // lpEnvironment: ours
                      nullptr,                        // lpCurrentDirectory: ours
                      &startup,                       // lpStartupInfo
                      &info)) {                       // lpProcessInformation
    return winError(GetLastError());
  }
  return StartedProcess{UniqueKernelObject(info.hProcess), UniqueKernelObject(info.hThread)};
}

}  // namespace dravok
