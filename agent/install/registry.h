#pragma once
// The registry calls of the start-at-logon entry and of the entry in Windows' list of installed
// apps (advapi32), with their Windows meaning: each returns a status, zero on success. Names are
// UTF-8 and become UTF-16 at the call; value data is passed as the bytes the registry stores.

#include <cstdint>
#include <string>

namespace dravok::install {

using RegistryKey = void*;

inline constexpr std::uint32_t kRegSz = 1;     // REG_SZ
inline constexpr std::uint32_t kRegDword = 4;  // REG_DWORD

class Registry {
 public:
  virtual ~Registry() = default;
  // RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, no class, REG_OPTION_NON_VOLATILE, KEY_WRITE,
  // no security attributes, key, no disposition)
  virtual long createCurrentUserKey(const std::string& subKey, RegistryKey* key) = 0;
  // RegSetValueExW(key, name, 0, type, data, size)
  virtual long setValue(RegistryKey key, const std::string& name, std::uint32_t type,
                        const std::uint8_t* data, std::uint32_t size) = 0;
  // RegDeleteValueW(key, name)
  virtual long deleteValue(RegistryKey key, const std::string& name) = 0;
  // RegCloseKey(key)
  virtual long closeKey(RegistryKey key) = 0;
  // RegDeleteKeyW(HKEY_CURRENT_USER, subKey): a key without subkeys, with its values
  virtual long deleteCurrentUserKey(const std::string& subKey) = 0;
};

// A key opened through a registry, closed through the same one (its status is not looked at).
struct OpenedKeyTraits {
  using Handle = RegistryKey;
  static Handle invalid() noexcept { return nullptr; }
  void close(Handle key) const noexcept { (void)registry->closeKey(key); }
  Registry* registry = nullptr;
};

// advapi32 on Windows; elsewhere a registry that cannot be opened.
Registry& systemRegistry();

}  // namespace dravok::install
