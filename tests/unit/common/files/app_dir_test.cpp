#include "common/files/app_dir.h"

#include <gtest/gtest.h>

#include "common/files/platform.h"

namespace dravok {
namespace {

// Restores the variables a test changes.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<const char*> names) : names_(std::move(names)) {
    for (auto* n : names_) saved_.push_back(getEnv(n));
  }
  ~EnvGuard() {
    for (std::size_t i = 0; i < names_.size(); ++i) setEnv(names_[i], saved_[i]);
  }

 private:
  std::vector<const char*> names_;
  std::vector<std::string> saved_;
};

const std::string sep(1, kPathSeparator);

TEST(AppDir, LocalAppDataFirst) {
  EnvGuard guard({"LOCALAPPDATA", "AppData"});
  setEnv("LOCALAPPDATA", "base" + sep + "local" + sep);
  setEnv("AppData", "roaming");
  EXPECT_EQ(appDir(), "base" + sep + "local" + sep + "Talvoren" + sep + "Nimbrel");
}

TEST(AppDir, RoamingFolderWhenLocalIsUnset) {
  EnvGuard guard({"LOCALAPPDATA", "AppData", "XDG_CONFIG_HOME"});
  setEnv("LOCALAPPDATA", "");
  setEnv("AppData", "roam");
  setEnv("XDG_CONFIG_HOME", "roam");
  EXPECT_EQ(appDir(), "roam" + sep + "Talvoren" + sep + "Nimbrel");
}

TEST(AppDir, JoinKeepsOneSeparator) {
  EXPECT_EQ(joinPath("a" + sep + sep, "b"), "a" + sep + "b");
  EXPECT_EQ(joinPath("", "b"), "b");
  EXPECT_EQ(joinPath(sep, "b"), sep + "b");
}

}  // namespace
}  // namespace dravok
