#include <dlfcn.h>

#include "common/system/proc_table.h"

namespace dravok {

ProcAddress procAddress(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(dlsym(library, name));
}

}  // namespace dravok
