#pragma once
// Small POSIX I/O steps as error values; only for *_posix.cpp files.

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "common/result.h"

namespace dravok {

// A failed call: the system's text for errno.
inline Error errnoError(int code) {
  return Error{std::generic_category().message(code)};
}

// Writes all of bytes, through short writes and interruptions.
inline Status writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoError(errno);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace dravok
