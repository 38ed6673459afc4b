#include <dlfcn.h>

#include "bridge-program/seam/shared_library.h"
#include "common/system/posix_handles.h"

namespace dravok::ecr {

Result<SharedLibrary> openSharedLibrary(const std::string& path) {
  UniqueLibrary library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    const char* why = dlerror();
    return Error{why ? why : "dlopen"};
  }
  // The shared pointer owns the owner and hands out its handle.
  auto owner = std::make_shared<UniqueLibrary>(std::move(library));
  return SharedLibrary(owner, owner->get());
}

}  // namespace dravok::ecr
