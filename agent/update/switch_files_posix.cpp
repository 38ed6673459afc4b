/*
 * Carries out the switch's file work and starts the new copy on POSIX systems. File calls go to
 * the shared whole-file helpers or straight to the system. A started program is a child of this
 * process, so its pid stays reserved until waitpid collects it, and the copy object remembers
 * whether that has happened.
 */
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "agent/update/switch_files.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "common/system/posix_process.h"

namespace dravok::update {

namespace {

class PosixSwitchFiles : public SwitchFiles {
 public:
  Result<std::string> read(const std::string& path) override { return readWholeFile(path); }
  Status writeDurably(const std::string& path, const std::string& bytes) override {
    return replaceFileDurably(path, bytes);
  }
  Status renameOver(const std::string& from, const std::string& to) override {
    if (std::rename(from.c_str(), to.c_str()) != 0) return Error{std::strerror(errno)};
    return {};
  }
  Status remove(const std::string& path) override { return removeFile(path); }
  bool exists(const std::string& path) override {
    // With an error code the call does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(fsPath(path), ec);
  }
};

class PosixCopy : public StartedCopy {
 public:
  explicit PosixCopy(pid_t pid) : pid_(pid) {}
  bool ended() override {
    // Once collected, the pid may belong to another process, so it must not be asked about again.
    if (reaped_) return true;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, which leaves this false.
    reaped_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
    return reaped_;
  }
  void kill() override {
    // Asking first also collects a child that has already ended, so the signal is not sent to a
    // pid that is free for reuse.
    if (ended()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    reaped_ = ::waitpid(pid_, &status, 0) == pid_;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

class PosixCopyStarter : public CopyStarter {
 public:
  Result<std::unique_ptr<StartedCopy>> start(const std::string& program,
                                             const std::vector<std::string>& args) override {
    auto pid = spawnProcess({.program = program, .args = args});
    if (!pid) return pid.error();
    return std::unique_ptr<StartedCopy>(std::make_unique<PosixCopy>(*pid));
  }
};

}  // namespace

SwitchFiles& systemSwitchFiles() {
  static PosixSwitchFiles files;
  return files;
}

CopyStarter& systemCopyStarter() {
  static PosixCopyStarter starter;
  return starter;
}

}  // namespace dravok::update
