#include <windows.h>

#include "common/files/log_file.h"
#include "common/files/write_turn_windows.h"
#include "common/system/win_error.h"
#include "common/text/utf.h"

namespace dravok {

namespace {

HANDLE handleOf(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

Result<LogFile> LogFile::open(const std::string& path) {
  // FILE_WRITE_DATA as well as FILE_APPEND_DATA, to empty the file in place; each write then
  // says "at the end" itself. FILE_READ_DATA is what the turn lock needs.
  const HANDLE h = CreateFileW(
      toWide(path).c_str(),
      /*dwDesiredAccess=*/FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
      /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      /*lpSecurityAttributes=*/nullptr,
      /*dwCreationDisposition=*/OPEN_ALWAYS,
      /*dwFlagsAndAttributes=*/FILE_ATTRIBUTE_NORMAL,
      /*hTemplateFile=*/nullptr);
  if (h == INVALID_HANDLE_VALUE) return winError(GetLastError());
  return LogFile(UniqueFile(reinterpret_cast<FileHandleTraits::Handle>(h)));
}

Status LogFile::append(std::string_view bytes) {
  const HANDLE h = handleOf(handle_.get());
  return inWriteTurn(h, [&]() -> Status {
    // Both halves of the offset all ones: at the end of the file as it is now.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &atEnd)) {
      return winError(GetLastError());
    }
    if (written != bytes.size()) return Error{"dosyaya tam yazılamadı"};
    return {};
  });
}

Result<std::uintmax_t> LogFile::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(handle_.get()), &size)) return winError(GetLastError());
  return static_cast<std::uintmax_t>(size.QuadPart);
}

Status LogFile::empty() {
  const HANDLE h = handleOf(handle_.get());
  return inWriteTurn(h, [&]() -> Status {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, /*lpNewFilePointer=*/nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      return winError(GetLastError());
    }
    return {};
  });
}

}  // namespace dravok
