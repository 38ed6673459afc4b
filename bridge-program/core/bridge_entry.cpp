#include "bridge-program/core/bridge_entry.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "bridge-program/core/bridge_log.h"
#include "bridge-program/core/console.h"
#include "bridge-program/core/modes.h"
#include "bridge-program/core/serve.h"
#include "common/app_dir.h"
#include "common/platform.h"

namespace kopru {

int BridgeEntry(const std::vector<std::string>& args) {
  PrepareConsole();
  const std::string exeFolder =
      dravok::utf8Path(dravok::fsPath(dravok::executablePath()).parent_path());
  const std::string appFolder = dravok::appDir();
  auto log = std::make_shared<BridgeLog>(appFolder);

  Environment env;
  env.loadLibrary = [exeFolder] { return pos::loadEcrLibrary(exeFolder); };
  env.log = [log](std::string_view text) { log->Write(text); };
  env.appFolder = appFolder;
  PosKopru kopru(std::move(env));

  ModeContext ctx{kopru, std::cin, std::cout, exeFolder, kKeepalivePeriod};
  return BridgeMain(args, ctx);
}

}  // namespace kopru
