#include "agent/install/uninstall_entry.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "agent/core/agent_address.h"
#include "agent/install/run_entry.h"
#include "common/system/win_error.h"
#include "common/version.h"

namespace dravok::install {

std::string uninstallCommand(const std::string& installedPath) {
  return "\"" + installedPath + "\" --durdur --kaldir";
}

Status writeUninstallEntry(Registry& registry, const std::string& installedPath,
                           const std::string& appDir) {
  auto opened = openCurrentUserKey(registry, kUninstallKey);
  if (!opened) return opened.error();
  const OpenedKey key = std::move(*opened);
  const std::pair<const char*, std::string> texts[] = {
      {"DisplayName", core::kProductName}, {"DisplayVersion", kVersion},
      {"Publisher", "Talvoren"},           {"DisplayIcon", installedPath + ",0"},
      {"InstallLocation", appDir},         {"UninstallString", uninstallCommand(installedPath)},
  };
  const auto failed = [](long status) {
    return Error{"uygulama kaydı yazılamadı (" + winErrorText(static_cast<std::uint32_t>(status)) +
                 ")"};
  };
  for (const auto& [name, text] : texts) {
    const std::vector<std::uint8_t> data = regSzData(text);
    const long set = registry.setValue(key.get(), name, kRegSz, data.data(),
                                       static_cast<std::uint32_t>(data.size()));
    if (set != 0) return failed(set);
  }
  // Nothing to change or repair: the list offers only removal.
  for (const char* name : {"NoModify", "NoRepair"}) {
    const std::uint8_t one[4] = {1, 0, 0, 0};
    const long set = registry.setValue(key.get(), name, kRegDword, one, sizeof one);
    if (set != 0) return failed(set);
  }
  return {};
}

void removeUninstallEntry(Registry& registry) {
  (void)registry.deleteCurrentUserKey(kUninstallKey);
}

}  // namespace dravok::install
