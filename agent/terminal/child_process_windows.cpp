#include <windows.h>

#include <algorithm>

#include "agent/terminal/child_process.h"
#include "common/system/win_error.h"
#include "common/system/windows_handles.h"
#include "common/system/windows_io.h"
#include "common/system/windows_process.h"

namespace dravok::terminal {

namespace {

Error lastError() {
  return winError(GetLastError());
}

// Our ends of both pipes stay private; only the child's ends are made inheritable.
struct Pipe {
  UniqueKernelObject read;
  UniqueKernelObject write;
};

// childReads picks the end that the child inherits: the read end for its input, the write end for
// its output. If the child also inherited our write end of its input, closeInput could not end
// that input.
Result<Pipe> makePipe(bool childReads) {
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, nullptr, 0)) return lastError();
  Pipe pipe{UniqueKernelObject(r), UniqueKernelObject(w)};
  const HANDLE childEnd = childReads ? pipe.read.get() : pipe.write.get();
  if (!SetHandleInformation(childEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    // Both handles already have owners, so this return closes them.
    return lastError();
  }
  return pipe;
}

class WindowsChild final : public ChildProcess {
 public:
  WindowsChild(UniqueKernelObject process, UniqueKernelObject job, UniqueKernelObject input,
               UniqueKernelObject output)
      : process_(std::move(process)),
        job_(std::move(job)),
        input_(std::move(input)),
        output_(std::move(output)) {}

  ~WindowsChild() override {
    input_.reset();
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) kill();
  }

  Status write(std::string_view bytes) override {
    // After closeInput there is no handle left, and the caller gets an error instead of a write on
    // an empty one.
    if (!input_) return winError(ERROR_INVALID_HANDLE);
    return writeAll(input_.get(), bytes);
  }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    // ReadFile takes a 32-bit count, and a plain cast would turn a size of 4294967296 into 0. The
    // cap of 1048576 bytes rules that out; a smaller request such as 65536 passes unchanged.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!ReadFile(output_.get(), buffer, want, &got, nullptr)) {
      const DWORD code = GetLastError();
      // Every writer of the pipe is gone: the child ended.
      if (code == ERROR_BROKEN_PIPE) return std::size_t{0};
      return winError(code);
    }
    return std::size_t{got};
  }

  void closeInput() override { input_.reset(); }

  bool waitExit(std::chrono::milliseconds limit) override {
    // A negative limit becomes a single poll, and a huge one stays just below INFINITE, which
    // would mean waiting without end.
    const auto ms = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, INFINITE - 1));
    return WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0;
  }

  void kill() override {
    TerminateProcess(process_.get(), 1);
    // TerminateProcess only begins the ending, so the wait is what makes the child gone on return.
    // For a child that has already ended, the wait returns at once.
    WaitForSingleObject(process_.get(), INFINITE);
  }

 private:
  UniqueKernelObject process_;
  UniqueKernelObject job_;     // ends the child with the agent, however the agent ends
  UniqueKernelObject input_;   // write end of the child's standard input
  UniqueKernelObject output_;  // read end of the child's standard output
};

class WindowsLauncher final : public ProcessLauncher {
 public:
  Result<std::shared_ptr<ChildProcess>> start(const std::string& exe,
                                              const std::vector<std::string>& args) override {
    auto input = makePipe(/*childReads=*/true);
    if (!input) return input.error();
    auto output = makePipe(/*childReads=*/false);
    if (!output) return output.error();

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    UniqueFileHandle nul(CreateFileW(L"NUL",                              // lpFileName
                                     GENERIC_WRITE,                       // dwDesiredAccess
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,  // dwShareMode
                                     &inheritable,                        // lpSecurityAttributes
                                     OPEN_EXISTING,                       // dwCreationDisposition
                                     0,                                   // dwFlagsAndAttributes
                                     nullptr));                           // hTemplateFile
    if (!nul) return lastError();

    auto started = startProcess({
        .program = exe,
        .args = args,
        .hidden = true,
        .detached = true,
        .stdHandles =
            ChildStdHandles{
                .input = input->read.get(), .output = output->write.get(), .error = nul.get()},
        // A child left running by an agent that was ended by force would go on talking to the
        // register beside the next agent's child.
        .endWithCaller = true,
    });
    if (!started) return started.error();
    // The child's ends now belong to the child: holding them would keep its output open.
    input->read.reset();
    output->write.reset();
    return std::shared_ptr<ChildProcess>(
        std::make_shared<WindowsChild>(std::move(started->process), std::move(started->job),
                                       std::move(input->write), std::move(output->read)));
  }
};

}  // namespace

ProcessLauncher& systemLauncher() {
  static WindowsLauncher launcher;
  return launcher;
}

}  // namespace dravok::terminal
