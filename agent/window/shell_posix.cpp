#include "agent/window/shell.h"

namespace dravok::window {

namespace {

// No desktop shell here: no folder resolves, no link is made, nothing opens.
class NoShell : public Shell {
 public:
  static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);  // E_FAIL
  std::int32_t getKnownFolderPath(KnownFolder, char16_t** path) override {
    *path = nullptr;
    return kFail;
  }
  void freeTaskMemory(void*) override {}
  void openWithShell(const std::string&) override {}
  std::int32_t coInitialize() override { return 0; }
  void coUninitialize() override {}
  ShortcutOutcome saveShortcut(const std::string&, const ShortcutProperties&) override {
    return ShortcutOutcome::notCreated;
  }
};

}  // namespace

Shell& systemShell() {
  static NoShell shell;
  return shell;
}

}  // namespace dravok::window
