#include <windows.h>

#include "common/files/append_file.h"
#include "common/files/write_turn_windows.h"
#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok {

namespace {

HANDLE handleOf(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

Result<AppendFile> AppendFile::open(const std::string& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: Windows writes every piece at the end of the file
  // as it is then, whoever else appends. FILE_READ_DATA is what the turn lock needs.
  const HANDLE h = CreateFileW(toWide(path).c_str(),
                               /*dwDesiredAccess=*/FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                               /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE,
                               /*lpSecurityAttributes=*/nullptr,
                               /*dwCreationDisposition=*/OPEN_ALWAYS,
                               /*dwFlagsAndAttributes=*/FILE_ATTRIBUTE_NORMAL,
                               /*hTemplateFile=*/nullptr);
  if (h == INVALID_HANDLE_VALUE) return winError(GetLastError());
  return AppendFile(UniqueFile(reinterpret_cast<FileHandleTraits::Handle>(h)));
}

Status AppendFile::append(std::string_view bytes) {
  const HANDLE h = handleOf(handle_.get());
  return inWriteTurn(h, [&]() -> Status {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   /*lpOverlapped=*/nullptr)) {
      return winError(GetLastError());
    }
    if (written != bytes.size()) return Error{"dosyaya tam yazılamadı"};
    return {};
  });
}

Status AppendFile::flushToDisk() {
  if (!FlushFileBuffers(handleOf(handle_.get()))) return winError(GetLastError());
  return {};
}

}  // namespace dravok
