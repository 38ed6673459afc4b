#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/files/whole_file.h"
#include "common/system/posix_handles.h"
#include "common/system/posix_io.h"

namespace dravok {

namespace {

Status writeWholeFile(const std::string& path, std::string_view bytes, bool toDisk = false) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755));
  if (!file) return errnoError(errno);
  // A file that was already there keeps its old mode through open; it must be runnable.
  ::fchmod(file.get(), 0755);
  if (Status written = writeAll(file.get(), bytes); !written) return written;
  if (toDisk && ::fsync(file.get()) != 0) return errnoError(errno);
  // A late write error shows up when the file is closed.
  if (::close(file.release()) != 0) return errnoError(errno);
  return {};
}

}  // namespace

Result<std::string> readWholeFile(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return errnoError(errno);
  // Read in place into a string of the file's size, grown only if the file grows meanwhile: the
  // bridge files are megabytes and are read at every start.
  struct stat info {};
  std::string data;
  std::size_t used = 0;
  data.resize(::fstat(file.get(), &info) == 0 && info.st_size > 0
                  ? static_cast<std::size_t>(info.st_size) + 1
                  : 65536);
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ::read(file.get(), data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoError(errno);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  return data;
}

std::optional<ReplaceFailure> replaceFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".yeni";
  if (Status written = writeWholeFile(temporary, bytes); !written) {
    return ReplaceFailure{ReplaceFailure::Step::write, written.error()};
  }
  (void)::unlink(path.c_str());  // absent or a folder: the rename tells
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    return ReplaceFailure{ReplaceFailure::Step::place, errnoError(errno)};
  }
  return std::nullopt;
}

Status replaceFileDurably(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".yeni";
  if (Status written = writeWholeFile(temporary, bytes, /*toDisk=*/true); !written) {
    (void)::unlink(temporary.c_str());
    return written;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const Error failed = errnoError(errno);
    (void)::unlink(temporary.c_str());
    return failed;
  }
  // The rename itself is on the disk once the folder is.
  const std::string folder = path.find('/') == std::string::npos
                                 ? std::string(".")
                                 : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  if (const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) {
    ::fsync(dir.get());
  }
  return {};
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return errnoError(errno);
}

Result<std::optional<std::string>> readFileIfPresent(const std::string& path) {
  auto text = readWholeFile(path);
  if (text) return std::optional<std::string>(std::move(*text));
  // The error carries no errno; the file's absence is asked of the system once more.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::optional<std::string>();
  return text.error();
}

Result<FileTail> readFileTail(const std::string& path, std::size_t maxBytes) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return errnoError(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errnoError(errno);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t from = size > maxBytes ? size - maxBytes : 0;
  FileTail tail{std::string(static_cast<std::size_t>(size - from), '\0'), from == 0};
  std::size_t used = 0;
  while (used < tail.bytes.size()) {
    const ssize_t n = ::pread(file.get(), tail.bytes.data() + used, tail.bytes.size() - used,
                              static_cast<off_t>(from + used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoError(errno);
    if (n == 0) break;  // shortened meanwhile
    used += static_cast<std::size_t>(n);
  }
  tail.bytes.resize(used);
  return tail;
}

Result<std::uint64_t> freeDiskSpace(const std::string& path) {
  const std::string folder = path.find('/') == std::string::npos
                                 ? std::string(".")
                                 : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return errnoError(errno);
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace dravok
