#include "common/files/app_dir.h"

#include "common/files/file_names.h"
#include "common/files/platform.h"

namespace dravok {

std::string joinPath(std::string base, const std::string& name) {
  if (base.empty()) return name;
  auto isSep = [](char c) { return c == '/' || c == kPathSeparator; };
  while (base.size() > 1 && isSep(base.back()) && !(base.size() == 3 && base[1] == ':')) {
    base.pop_back();
  }
  if (!isSep(base.back())) base.push_back(kPathSeparator);
  return base + name;
}

std::string appDir() {
  std::string base = getEnv("LOCALAPPDATA");
  if (base.empty()) base = roamingConfigDir();
  return joinPath(joinPath(base, kCompanyFolderName), kProductFolderName);
}

}  // namespace dravok
