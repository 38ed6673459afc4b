#include "agent/install/run_entry.h"

#include <utility>
#include <vector>

#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok::install {

std::vector<std::uint8_t> regSzData(const std::string& text) {
  const std::u16string units = utf8ToUtf16(text);
  std::vector<std::uint8_t> data;
  data.reserve((units.size() + 1) * 2);
  for (const char16_t unit : units) {
    data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

Result<OpenedKey> openCurrentUserKey(Registry& registry, const std::string& subKey) {
  OpenedKey key(nullptr, OpenedKeyTraits{&registry});
  const long opened = registry.createCurrentUserKey(subKey, key.receive());
  if (opened != 0) {
    (void)key.release();  // nothing was opened, whatever the call left in the handle
    return Error{"kayıt defteri açılamadı (" + winErrorText(static_cast<std::uint32_t>(opened)) +
                 ")"};
  }
  return key;
}

std::string runCommand(const std::string& installedPath) {
  return "\"" + installedPath + "\" --sessiz";
}

Status setRun(Registry& registry, const std::string& command) {
  auto opened = openCurrentUserKey(registry, kRunKey);
  if (!opened) return opened.error();
  const OpenedKey key = std::move(*opened);
  if (command.empty()) {
    (void)registry.deleteValue(key.get(), kRunValue);
    return {};
  }
  const std::vector<std::uint8_t> data = regSzData(command);
  const long set = registry.setValue(key.get(), kRunValue, kRegSz, data.data(),
                                     static_cast<std::uint32_t>(data.size()));
  if (set != 0) {
    return Error{"açılışta başlatma ayarlanamadı (" +
                 winErrorText(static_cast<std::uint32_t>(set)) + ")"};
  }
  return {};
}

}  // namespace dravok::install
