#include <windows.h>

#include "common/files/file_handle.h"

namespace dravok {

void FileHandleTraits::close(Handle h) noexcept {
  CloseHandle(reinterpret_cast<HANDLE>(h));
}

}  // namespace dravok
