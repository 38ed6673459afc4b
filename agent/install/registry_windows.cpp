#include <windows.h>

#include "agent/install/registry.h"
#include "common/text/utf.h"

namespace dravok::install {

namespace {

class WindowsRegistry : public Registry {
 public:
  long createCurrentUserKey(const std::string& subKey, RegistryKey* key) override {
    HKEY opened = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, toWide(subKey).c_str(),
                        /*Reserved=*/0, /*lpClass=*/nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        /*lpSecurityAttributes=*/nullptr, &opened,
                        /*lpdwDisposition=*/nullptr);
    *key = opened;
    return status;
  }

  long setValue(RegistryKey key, const std::string& name, std::uint32_t type,
                const std::uint8_t* data, std::uint32_t size) override {
    return RegSetValueExW(static_cast<HKEY>(key), toWide(name).c_str(), /*Reserved=*/0, type, data,
                          size);
  }

  long deleteValue(RegistryKey key, const std::string& name) override {
    return RegDeleteValueW(static_cast<HKEY>(key), toWide(name).c_str());
  }

  long closeKey(RegistryKey key) override { return RegCloseKey(static_cast<HKEY>(key)); }

  long deleteCurrentUserKey(const std::string& subKey) override {
    return RegDeleteKeyW(HKEY_CURRENT_USER, toWide(subKey).c_str());
  }
};

}  // namespace

Registry& systemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace dravok::install
