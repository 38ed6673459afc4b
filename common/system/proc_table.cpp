#include "common/system/proc_table.h"

namespace dravok {

const char* resolveProcs(void* library, std::initializer_list<ProcSlot> slots) {
  const char* missing = nullptr;
  for (const ProcSlot& slot : slots) {
    const ProcAddress address = procAddress(library, slot.name());
    slot.assign(address);
    if (address == nullptr && missing == nullptr) missing = slot.name();
  }
  return missing;
}

}  // namespace dravok
