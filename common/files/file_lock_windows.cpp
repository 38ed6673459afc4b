#include <windows.h>

#include "common/files/file_lock.h"
#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok {

Result<std::optional<FileLock>> FileLock::tryTake(const std::string& path) {
  // No sharing at all: a second open fails with a sharing violation while this handle lives, and
  // the system closes it with the process however that ends.
  const HANDLE h = CreateFileW(toWide(path).c_str(),
                               /*dwDesiredAccess=*/GENERIC_READ | GENERIC_WRITE,
                               /*dwShareMode=*/0,
                               /*lpSecurityAttributes=*/nullptr,
                               /*dwCreationDisposition=*/OPEN_ALWAYS,
                               /*dwFlagsAndAttributes=*/FILE_ATTRIBUTE_NORMAL,
                               /*hTemplateFile=*/nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return std::optional<FileLock>();
    return winError(error);
  }
  return std::optional<FileLock>(
      FileLock(UniqueFile(reinterpret_cast<FileHandleTraits::Handle>(h))));
}

}  // namespace dravok
