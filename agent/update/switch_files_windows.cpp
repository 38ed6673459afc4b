/*
 * Carries out the switch's file work and starts the new copy on Windows. Paths arrive as UTF-8 and
 * are widened for the system call made here. A started program is followed through its process
 * handle, which becomes signalled when the program ends.
 */
#include <windows.h>

#include <filesystem>

#include "agent/update/switch_files.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "common/system/win_error.h"
#include "common/system/windows_process.h"
#include "common/text/utf.h"

namespace dravok::update {

namespace {

class WindowsSwitchFiles : public SwitchFiles {
 public:
  Result<std::string> read(const std::string& path) override { return readWholeFile(path); }
  Status writeDurably(const std::string& path, const std::string& bytes) override {
    return replaceFileDurably(path, bytes);
  }
  Status renameOver(const std::string& from, const std::string& to) override {
    // Without the replace flag the move fails when the target exists; write-through holds the
    // return back until the move has reached the disk.
    if (!MoveFileExW(toWide(from).c_str(), toWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return winError(GetLastError());
    }
    return {};
  }
  Status remove(const std::string& path) override { return removeFile(path); }
  bool exists(const std::string& path) override {
    // With an error code the call does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(fsPath(path), ec);
  }
};

class WindowsCopy : public StartedCopy {
 public:
  explicit WindowsCopy(StartedProcess process) : process_(std::move(process)) {}
  // A timeout of zero only looks at the handle and returns at once, so the caller's polling loop
  // is not held up.
  bool ended() override { return WaitForSingleObject(process_.process.get(), 0) == WAIT_OBJECT_0; }
  void kill() override {
    // TerminateProcess only begins the ending and returns, so the wait below is what lets the
    // caller go on to the file; it gives up after ten seconds.
    TerminateProcess(process_.process.get(), 1);
    WaitForSingleObject(process_.process.get(), 10000);
  }

 private:
  StartedProcess process_;
};

class WindowsCopyStarter : public CopyStarter {
 public:
  Result<std::unique_ptr<StartedCopy>> start(const std::string& program,
                                             const std::vector<std::string>& args) override {
    auto started = startProcess({.program = program, .args = args});
    if (!started) return started.error();
    return std::unique_ptr<StartedCopy>(std::make_unique<WindowsCopy>(std::move(*started)));
  }
};

}  // namespace

SwitchFiles& systemSwitchFiles() {
  static WindowsSwitchFiles files;
  return files;
}

CopyStarter& systemCopyStarter() {
  static WindowsCopyStarter starter;
  return starter;
}

}  // namespace dravok::update
