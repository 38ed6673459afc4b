#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/file_lock.h"
#include "common/system/posix_io.h"

namespace dravok {

Result<std::optional<FileLock>> FileLock::tryTake(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errnoError(errno);
  FileLock lock{UniqueFile(fd)};
  // The lock belongs to the open file, not the process's other descriptors of it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    return errnoError(errno);
  }
  return std::optional<FileLock>(std::move(lock));
}

}  // namespace dravok
