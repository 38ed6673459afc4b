/*
 * Builds the three file names a switch works with from one folder, and compares paths by their
 * text alone, without asking the disk whether they exist.
 */
#include "agent/update/switch_files.h"

#include "common/files/file_names.h"
#include "common/files/platform.h"
#include "common/text/case_fold.h"

namespace dravok::update {

SwitchPaths switchPathsIn(const std::string& appDir) {
  const std::string installed = appDir + kPathSeparator + kInstalledExeName;
  return {installed, installed + ".yeni", installed + ".eski"};
}

bool samePath(const std::string& a, const std::string& b) {
  return equalFold(utf8Path(fsPath(a).lexically_normal()), utf8Path(fsPath(b).lexically_normal()));
}

}  // namespace dravok::update
