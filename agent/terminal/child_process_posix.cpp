/*
 * Starts a child program on POSIX with its standard input and output on two pipes, and hands back
 * one shared object that owns our pipe ends and the process id. The launcher makes both pipes and
 * lists the descriptor changes that happen in the child before the program runs. After that, write
 * and read go straight to the pipes, while closeInput, waitExit and kill end the child, from
 * polite to forced. Once its exit has been collected, reaped_ keeps waitExit, kill and the
 * destructor from using the process id again.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

#include "agent/terminal/child_process.h"
#include "common/system/posix_handles.h"
#include "common/system/posix_io.h"
#include "common/system/posix_process.h"

namespace dravok::terminal {

namespace {

Status makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  // Close-on-exec keeps our ends out of other programs the agent starts; a stray copy of a write
  // end would keep its reader from seeing the end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return errnoError(errno);
  readEnd = UniqueFd(fds[0]);
  writeEnd = UniqueFd(fds[1]);
  return {};
}

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, UniqueFd input, UniqueFd output)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}

  ~PosixChild() override {
    input_.reset();
    // A zero limit polls once, which collects a child that has already ended; only one still
    // running is killed.
    if (!reaped_ && !waitExit(std::chrono::milliseconds(0))) kill();
  }

  Status write(std::string_view bytes) override { return writeAll(input_.get(), bytes); }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(output_.get(), buffer, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errnoError(errno);
      return static_cast<std::size_t>(n);
    }
  }

  void closeInput() override { input_.reset(); }

  bool waitExit(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reaped_) {
      const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
      // A failure other than an interruption means there is no such child left to wait for, so it
      // counts as ended too.
      if (r == pid_ || (r < 0 && errno != EINTR)) {
        reaped_ = true;
        break;
      }
      // Checked after the poll, so even a limit of 0 looks once.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return reaped_;
  }

  void kill() override {
    // The system may give a collected process id to another process, which the signal would then
    // hit.
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
  UniqueFd input_;   // write end of the child's standard input
  UniqueFd output_;  // read end of the child's standard output
};

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class PosixLauncher final : public ProcessLauncher {
 public:
  Result<std::shared_ptr<ChildProcess>> start(const std::string& exe,
                                              const std::vector<std::string>& args) override {
    // A write to a child that has just died must fail as an error, not end the agent.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] { ::signal(SIGPIPE, SIG_IGN); });

    UniqueFd childInput, input, output, childOutput;
    if (Status s = makePipe(childInput, input); !s) return s.error();
    if (Status s = makePipe(output, childOutput); !s) return s.error();

    FileActions actions;
    // The child carries these out in the order added, so both pipe ends must be duplicated before
    // the final action closes everything above standard error.
    posix_spawn_file_actions_adddup2(actions.get(), childInput.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), childOutput.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child gets these three and nothing else of ours, whatever was opened without care.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    auto pid = spawnProcess({.program = exe, .args = args, .fileActions = actions.get()});
    if (!pid) return pid.error();
    // The child's own pipe ends close here on return; if we kept its output's write end, read
    // would never report the end.
    return std::shared_ptr<ChildProcess>(
        std::make_shared<PosixChild>(*pid, std::move(input), std::move(output)));
  }
};

}  // namespace

ProcessLauncher& systemLauncher() {
  static PosixLauncher launcher;
  return launcher;
}

}  // namespace dravok::terminal
