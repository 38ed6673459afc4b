#include "agent/install/registry.h"

namespace dravok::install {

namespace {

// There is no registry here: opening a key fails as Windows does for an unsupported request.
class NoRegistry : public Registry {
 public:
  static constexpr long kNotSupported = 50;  // ERROR_NOT_SUPPORTED
  long createCurrentUserKey(const std::string&, RegistryKey* key) override {
    *key = nullptr;
    return kNotSupported;
  }
  long setValue(RegistryKey, const std::string&, std::uint32_t, const std::uint8_t*,
                std::uint32_t) override {
    return kNotSupported;
  }
  long deleteValue(RegistryKey, const std::string&) override { return kNotSupported; }
  long closeKey(RegistryKey) override { return 0; }
  long deleteCurrentUserKey(const std::string&) override { return kNotSupported; }
};

}  // namespace

Registry& systemRegistry() {
  static NoRegistry registry;
  return registry;
}

}  // namespace dravok::install
