#include <windows.h>

#include <algorithm>

#include "common/files/whole_file.h"
#include "common/system/win_error.h"
#include "common/system/windows_handles.h"
#include "common/system/windows_io.h"
#include "common/text/utf.h"

namespace dravok {

namespace {

Error lastError() {
  return winError(GetLastError());
}

Status writeWholeFile(const std::wstring& path, std::string_view bytes, bool toDisk = false) {
  // Permission bits have no meaning here; a plain file is runnable.
  UniqueFileHandle file(CreateFileW(path.c_str(),           // lpFileName
                                    GENERIC_WRITE,          // dwDesiredAccess
                                    0,                      // dwShareMode: none while writing
                                    nullptr,                // lpSecurityAttributes
                                    CREATE_ALWAYS,          // dwCreationDisposition
                                    FILE_ATTRIBUTE_NORMAL,  // dwFlagsAndAttributes
                                    nullptr));              // hTemplateFile
  if (!file) return lastError();
  if (Status written = writeAll(file.get(), bytes); !written) return written;
  if (toDisk && !FlushFileBuffers(file.get())) return lastError();
  // A late write error shows up when the file is closed.
  if (!CloseHandle(file.release())) return lastError();
  return {};
}

// Shared with every other reader and writer, and with its deletion: a running executable can be
// read while its image is mapped, the journal while the bridge appends to it.
UniqueFileHandle openForReading(const std::string& path) {
  return UniqueFileHandle(CreateFileW(toWide(path).c_str(),  // lpFileName
                                      GENERIC_READ,          // dwDesiredAccess
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr,                // lpSecurityAttributes
                                      OPEN_EXISTING,          // dwCreationDisposition
                                      FILE_ATTRIBUTE_NORMAL,  // dwFlagsAndAttributes
                                      nullptr));              // hTemplateFile
}

}  // namespace

Result<std::string> readWholeFile(const std::string& path) {
  UniqueFileHandle file = openForReading(path);
  if (!file) return lastError();
  // Read in place into a string of the file's size, grown only if the file grows meanwhile: the
  // bridge files are megabytes and are read at every start.
  LARGE_INTEGER size{};
  std::string data;
  std::size_t used = 0;
  data.resize(GetFileSizeEx(file.get(), &size) && size.QuadPart > 0
                  ? static_cast<std::size_t>(size.QuadPart) + 1
                  : 65536);
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - used, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), data.data() + used, want, &got, nullptr)) return lastError();
    if (got == 0) break;
    used += got;
  }
  data.resize(used);
  return data;
}

std::optional<ReplaceFailure> replaceFile(const std::string& path, std::string_view bytes) {
  const std::wstring target = toWide(path);
  const std::wstring temporary = toWide(path + ".yeni");
  if (Status written = writeWholeFile(temporary, bytes); !written) {
    return ReplaceFailure{ReplaceFailure::Step::write, written.error()};
  }
  DeleteFileW(target.c_str());  // absent or in use: the rename tells
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return ReplaceFailure{ReplaceFailure::Step::place, lastError()};
  }
  return std::nullopt;
}

Status replaceFileDurably(const std::string& path, std::string_view bytes) {
  const std::wstring target = toWide(path);
  const std::wstring temporary = toWide(path + ".yeni");
  if (Status written = writeWholeFile(temporary, bytes, /*toDisk=*/true); !written) {
    DeleteFileW(temporary.c_str());
    return written;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const Error failed = lastError();
    DeleteFileW(temporary.c_str());
    return failed;
  }
  return {};
}

Status removeFile(const std::string& path) {
  if (DeleteFileW(toWide(path).c_str())) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return winError(error);
}

Result<std::optional<std::string>> readFileIfPresent(const std::string& path) {
  auto text = readWholeFile(path);
  if (text) return std::optional<std::string>(std::move(*text));
  const std::uint32_t code = text.error().code;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return std::optional<std::string>();
  }
  return text.error();
}

Result<FileTail> readFileTail(const std::string& path, std::size_t maxBytes) {
  UniqueFileHandle file = openForReading(path);
  if (!file) return lastError();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return lastError();
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  const std::uint64_t from = total > maxBytes ? total - maxBytes : 0;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(from);
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return lastError();
  FileTail tail{std::string(static_cast<std::size_t>(total - from), '\0'), from == 0};
  std::size_t used = 0;
  while (used < tail.bytes.size()) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(tail.bytes.size() - used, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), tail.bytes.data() + used, want, &got, nullptr)) return lastError();
    if (got == 0) break;  // shortened meanwhile
    used += got;
  }
  tail.bytes.resize(used);
  return tail;
}

Result<std::uint64_t> freeDiskSpace(const std::string& path) {
  std::wstring folder = toWide(path);
  folder.erase(std::min(folder.size(), folder.find_last_of(L"\\/")));
  if (folder.empty()) folder = L".";
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return lastError();
  return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace dravok
