#include "common/system/windows_process.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/system/win_error.h"
#include "common/system/windows_command_line.h"
#include "common/text/utf.h"

namespace dravok {

namespace {

// The attribute list that limits what a child inherits to the handles named in it; deleted on
// every way out.
class InheritOnly {
 public:
  // The handles must be inheritable and distinct.
  static Result<std::unique_ptr<InheritOnly>> make(std::vector<HANDLE> handles) {
    std::unique_ptr<InheritOnly> made(new InheritOnly(std::move(handles)));
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    made->storage_.resize(size);
    auto* list = made->list();
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return winError(GetLastError());
    made->initialised_ = true;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   made->handles_.data(), made->handles_.size() * sizeof(HANDLE),
                                   nullptr, nullptr)) {
      return winError(GetLastError());
    }
    return made;
  }
  ~InheritOnly() {
    if (initialised_) DeleteProcThreadAttributeList(list());
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  explicit InheritOnly(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}

  std::vector<HANDLE> handles_;  // must stay in place while the list is in use
  std::vector<std::byte> storage_;
  bool initialised_ = false;
};

// A job that ends its processes when its last handle closes. The handle is not inheritable, so
// the child cannot keep its own job alive.
Result<UniqueKernelObject> killOnCloseJob() {
  UniqueKernelObject job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return winError(GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    return winError(GetLastError());
  }
  return job;
}

}  // namespace

Result<StartedProcess> startProcess(const ProcessLaunch& launch) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = 0;
  if (launch.hidden) {
    flags |= CREATE_NO_WINDOW;
    startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
  }
  if (launch.detached) flags |= DETACHED_PROCESS;
  std::unique_ptr<InheritOnly> inheritOnly;
  if (launch.stdHandles) {
    const ChildStdHandles& given = *launch.stdHandles;
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = given.input;
    startup.StartupInfo.hStdOutput = given.output;
    startup.StartupInfo.hStdError = given.error;
    // The child gets these three and nothing else the agent holds, inheritable or not: not its
    // listening socket, not a connection, not another child's pipe made at the same moment.
    std::vector<HANDLE> handles{given.input, given.output, given.error};
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    auto made = InheritOnly::make(std::move(handles));
    if (!made) return made.error();
    inheritOnly = std::move(*made);
    startup.lpAttributeList = inheritOnly->list();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  UniqueKernelObject job;
  if (launch.endWithCaller) {
    auto made = killOnCloseJob();
    if (!made) return made.error();
    job = std::move(*made);
    // It runs only once it is in the job, so nothing it does escapes it.
    flags |= CREATE_SUSPENDED;
  }
  const std::wstring application = toWide(launch.program);
  std::wstring commandLine = toWide(windowsCommandLine(launch.program, launch.args));
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(),            // lpApplicationName: this file, no search
                      commandLine.data(),             // lpCommandLine: writable, program first
                      nullptr,                        // lpProcessAttributes
                      nullptr,                        // lpThreadAttributes
                      launch.stdHandles.has_value(),  // bInheritHandles: the list's only
                      flags,                          // dwCreationFlags
                      nullptr,                        // lpEnvironment: ours
                      nullptr,                        // lpCurrentDirectory: ours
                      &startup.StartupInfo,           // lpStartupInfo (extended with the list)
                      &info)) {                       // lpProcessInformation
    return winError(GetLastError());
  }
  StartedProcess started{UniqueKernelObject(info.hProcess), UniqueKernelObject(info.hThread),
                         std::move(job)};
  if (started.job) {
    if (!AssignProcessToJobObject(started.job.get(), started.process.get())) {
      const DWORD error = GetLastError();
      TerminateProcess(started.process.get(), 1);
      return winError(error);
    }
    ResumeThread(started.thread.get());
  }
  return started;
}

}  // namespace dravok
