#pragma once
// The web application in a browser window of its own: an app-mode Edge or Chrome window with
// its own profile folder, or else the default browser through the shell.

#include <functional>
#include <string>
#include <vector>

#include "agent/instance/processes.h"
#include "agent/window/shell.h"

namespace dravok::window {

using EnvLookup = std::function<std::string(const char* name)>;

class AppWindow {
 public:
  // `appDir` holds the profile folder "Uygulama"; `env` reads environment variables;
  // `origins` are the allowed web origins, whose pages may reach the agent from the window.
  AppWindow(Shell& shell, instance::Processes& processes, EnvLookup env, std::string appDir,
            std::string appURL, std::vector<std::string> origins = {});

  // The first browser candidate that exists and is not a folder, "" when none does: Edge under
  // ProgramFiles(x86), ProgramFiles, LOCALAPPDATA, then Chrome under ProgramFiles,
  // ProgramFiles(x86), LOCALAPPDATA; a candidate whose variable is empty is left out.
  std::string appBrowser();
  // The four arguments the browser is started with.
  std::vector<std::string> browserArguments();
  // Asks the shell to open the address with its default handler.
  void shellOpen(const std::string& address);
  // Creates the profile folder (errors ignored) and grants the allowed origins' pages access to
  // this computer in it (a failure is logged, the window opens anyway), starts the browser
  // without waiting, or opens the address through the shell when there is none or it does not
  // start.
  void launchApp();

 private:
  Shell& shell_;
  instance::Processes& processes_;
  EnvLookup env_;
  std::string appDir_;
  std::string appURL_;
  std::vector<std::string> origins_;
};

}  // namespace dravok::window
