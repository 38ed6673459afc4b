#include "agent/window/app_window.h"

#include <gtest/gtest.h>

#include "common/files/app_dir.h"
#include "tests/unit/agent/install/fakes.h"

namespace dravok::window {
namespace {

using install::testing::FakeProcesses;
using install::testing::FakeShell;
using install::testing::ProcessCall;
using install::testing::TempDir;

const char* const kUrl = "https://talvoren.com.tr/uygulama";

// Three folders standing in for ProgramFiles(x86), ProgramFiles and LOCALAPPDATA.
struct Machine {
  TempDir tmp;
  std::map<std::string, std::string> env{{"ProgramFiles(x86)", tmp.sub("pf86")},
                                         {"ProgramFiles", tmp.sub("pf")},
                                         {"LOCALAPPDATA", tmp.sub("local")}};
  FakeShell shell;
  FakeProcesses processes;

  std::string browserPath(const std::string& variable, const char* vendor, const char* product,
                          const char* image) {
    return joinPath(joinPath(joinPath(joinPath(env[variable], vendor), product), "Application"),
                    image);
  }
  std::string edge(const std::string& variable) {
    return browserPath(variable, "Microsoft", "Edge", "msedge.exe");
  }
  std::string chrome(const std::string& variable) {
    return browserPath(variable, "Google", "Chrome", "chrome.exe");
  }
  AppWindow window(std::vector<std::string> origins = {}) {
    return AppWindow(
        shell, processes,
        [this](const char* name) {
          auto it = env.find(name);
          return it == env.end() ? std::string() : it->second;
        },
        tmp.sub("app"), kUrl, std::move(origins));
  }
  std::string preferences() {
    return joinPath(joinPath(joinPath(tmp.sub("app"), "Uygulama"), "Default"), "Preferences");
  }
};

TEST(AppBrowser, CandidatesInOrderEdgeBeforeChrome) {
  // Each row installs the candidates from the given one to the last: the given one wins.
  const std::vector<std::pair<std::string, bool>> order = {
      {"ProgramFiles(x86)", true}, {"ProgramFiles", true},       {"LOCALAPPDATA", true},
      {"ProgramFiles", false},     {"ProgramFiles(x86)", false}, {"LOCALAPPDATA", false}};
  for (std::size_t first = 0; first < order.size(); ++first) {
    Machine m;
    std::string expected;
    for (std::size_t k = first; k < order.size(); ++k) {
      const auto& [variable, isEdge] = order[k];
      const std::string path = isEdge ? m.edge(variable) : m.chrome(variable);
      install::testing::writeFile(path, "MZ");
      if (k == first) expected = path;
    }
    EXPECT_EQ(m.window().appBrowser(), expected) << "candidate " << first + 1;
  }
}

TEST(AppBrowser, SkipsFoldersEmptyVariablesAndMissingFiles) {
  Machine m;
  EXPECT_EQ(m.window().appBrowser(), "");
  std::filesystem::create_directories(fsPath(m.edge("ProgramFiles(x86)")));  // a folder
  install::testing::writeFile(m.chrome("LOCALAPPDATA"), "MZ");
  m.env["ProgramFiles"] = "";
  EXPECT_EQ(m.window().appBrowser(), m.chrome("LOCALAPPDATA"));
}

TEST(LaunchApp, StartsTheBrowserWithTheFourArgumentsAndItsOwnProfile) {
  Machine m;
  install::testing::writeFile(m.edge("LOCALAPPDATA"), "MZ");
  m.window().launchApp();
  const std::string profile = joinPath(m.tmp.sub("app"), "Uygulama");
  EXPECT_EQ(m.processes.calls, (std::vector<install::testing::ProcessCall>{
                                   {"start",
                                    m.edge("LOCALAPPDATA"),
                                    {std::string("--app=") + kUrl, "--user-data-dir=" + profile,
                                     "--no-first-run", "--no-default-browser-check"}}}));
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(profile)));
  EXPECT_TRUE(m.shell.calls.empty());
}

TEST(LaunchApp, DefaultBrowserThroughTheShellWhenNoneIsFoundOrItDoesNotStart) {
  {
    Machine m;
    m.window().launchApp();
    EXPECT_TRUE(m.processes.calls.empty());
    EXPECT_EQ(m.shell.calls,
              std::vector<std::string>{std::string("ShellExecuteW(open, ") + kUrl + ")"});
  }
  {
    Machine m;
    install::testing::writeFile(m.chrome("ProgramFiles"), "MZ");
    m.processes.failures.failFrom("start", 1, Error{"başlatılamadı"});
    m.window().launchApp();
    EXPECT_EQ(m.processes.calls.size(), 1u);
    EXPECT_EQ(m.shell.calls,
              std::vector<std::string>{std::string("ShellExecuteW(open, ") + kUrl + ")"});
  }
}

TEST(LaunchApp, GrantsTheAllowedOriginsInTheProfileBeforeTheBrowserStarts) {
  Machine m;
  install::testing::writeFile(m.edge("ProgramFiles"), "MZ");
  std::optional<std::string> atStart;
  m.processes.onStart = [&] { atStart = install::testing::readFile(m.preferences()); };
  m.window({"https://talvoren.com.tr"}).launchApp();
  ASSERT_EQ(m.processes.calls.size(), 1u);
  ASSERT_TRUE(atStart.has_value()) << "the browser started before its profile was prepared";
  EXPECT_NE(atStart->find(R"("loopback_network":{"https://talvoren.com.tr:443,*":{"setting":1}})"),
            std::string::npos)
      << *atStart;
}

TEST(LaunchApp, OpensTheWindowEvenWhenTheProfileCannotBePrepared) {
  Machine m;
  install::testing::writeFile(m.edge("ProgramFiles"), "MZ");
  // A folder where the settings file belongs cannot be read or replaced.
  std::filesystem::create_directories(fsPath(m.preferences()));
  m.window({"https://talvoren.com.tr"}).launchApp();
  EXPECT_EQ(m.processes.calls.size(), 1u);
  EXPECT_TRUE(m.shell.calls.empty());
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(m.preferences())));
}

}  // namespace
}  // namespace dravok::window
