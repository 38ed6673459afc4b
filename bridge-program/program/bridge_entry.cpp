#include "bridge-program/program/bridge_entry.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "bridge-program/console/console.h"
#include "bridge-program/program/bridge_log.h"
#include "bridge-program/program/modes.h"
#include "bridge-program/service/serve.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"

namespace dravok::kopru {

int bridgeEntry(const std::vector<std::string>& args) {
  prepareConsole();
  const std::string exeFolder = utf8Path(fsPath(executablePath()).parent_path());
  const std::string appFolder = appDir();
  auto log = std::make_shared<BridgeLog>(appFolder);

  Environment env;
  env.loadLibrary = [exeFolder] { return ecr::loadEcrLibrary(exeFolder); };
  env.log = [log](std::string_view text) { log->write(text); };
  env.appFolder = appFolder;
  RegisterSession session(std::move(env));

  const auto console = systemConsole();
  ModeContext ctx{session,
                  std::cin,
                  std::cout,
                  *console,
                  exeFolder,
                  kKeepalivePeriod,
                  joinPath(appFolder, kSaleJournalFileName),
                  joinPath(appFolder, kBridgeLockFileName)};
  return bridgeMain(args, ctx);
}

}  // namespace dravok::kopru
