#include <windows.h>

#include "agent/instance/processes.h"
#include "common/system/win_error.h"
#include "common/system/windows_process.h"
#include "common/text/utf.h"

namespace dravok::instance {

namespace {

class WindowsProcesses : public Processes {
 public:
  Status start(const std::string& program, const std::vector<std::string>& args) override {
    auto started = startProcess({.program = program, .args = args});
    if (!started) return started.error();
    return {};
  }

  Status runSystemTool(const std::string& tool, const std::vector<std::string>& args) override {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return winError(GetLastError());
    const std::string program = fromWide(std::wstring_view(folder, n)) + "\\" + tool + ".exe";
    auto started = startProcess({.program = program, .args = args, .hidden = true});
    if (!started) return started.error();
    WaitForSingleObject(started->process.get(), INFINITE);
    return {};
  }

  std::uint32_t currentProcessId() override { return GetCurrentProcessId(); }
};

}  // namespace

Processes& systemProcesses() {
  static WindowsProcesses processes;
  return processes;
}

}  // namespace dravok::instance
