#include <windows.h>

#include "bridge-program/seam/shared_library.h"
#include "common/system/win_error.h"
#include "common/system/windows_handles.h"
#include "common/text/utf.h"

namespace dravok::ecr {

Result<SharedLibrary> openSharedLibrary(const std::string& path) {
  // The altered search path lets the library's own dependencies come from its folder.
  UniqueLibrary library(
      LoadLibraryExW(toWide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) return winError(GetLastError());
  // The shared pointer owns the owner and hands out its handle.
  auto owner = std::make_shared<UniqueLibrary>(std::move(library));
  return SharedLibrary(owner, static_cast<void*>(owner->get()));
}

}  // namespace dravok::ecr
