#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files/append_file.h"

namespace dravok {

Result<AppendFile> AppendFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Error{std::strerror(errno)};
  return AppendFile(UniqueFile(fd));
}

Status AppendFile::append(std::string_view bytes) {
  const ssize_t n = ::write(static_cast<int>(handle_.get()), bytes.data(), bytes.size());
  if (n < 0) return Error{std::strerror(errno)};
  // A short write is reported, not resumed, since the rest could land after another process's
  // piece; the bytes already written stay.
  if (static_cast<std::size_t>(n) != bytes.size()) return Error{"dosyaya tam yazılamadı"};
  return {};
}

Status AppendFile::flushToDisk() {
  if (::fsync(static_cast<int>(handle_.get())) != 0) return Error{std::strerror(errno)};
  return {};
}

}  // namespace dravok
