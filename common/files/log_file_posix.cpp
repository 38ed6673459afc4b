#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files/log_file.h"

namespace dravok {

namespace {

Error lastError() {
  return Error{std::strerror(errno)};
}

}  // namespace

Result<LogFile> LogFile::open(const std::string& path) {
  // O_APPEND: every write goes to the end as it is then, whoever else appends or empties it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return lastError();
  return LogFile(UniqueFile(fd));
}

Status LogFile::append(std::string_view bytes) {
  const ssize_t n = ::write(static_cast<int>(handle_.get()), bytes.data(), bytes.size());
  if (n < 0) return lastError();
  if (static_cast<std::size_t>(n) != bytes.size()) return Error{"dosyaya tam yazılamadı"};
  return {};
}

Result<std::uintmax_t> LogFile::size() const {
  struct stat about {};
  if (::fstat(static_cast<int>(handle_.get()), &about) != 0) return lastError();
  return static_cast<std::uintmax_t>(about.st_size);
}

Status LogFile::empty() {
  if (::ftruncate(static_cast<int>(handle_.get()), 0) != 0) return lastError();
  return {};
}

}  // namespace dravok
