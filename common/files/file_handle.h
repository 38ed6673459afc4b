#pragma once
// An open file as a platform-neutral header can hold it: a HANDLE on Windows, a file descriptor
// elsewhere; -1 owns nothing on both.

#include <cstdint>

#include "common/system/unique_handle.h"

namespace dravok {

struct FileHandleTraits {
  using Handle = std::intptr_t;
  static Handle invalid() noexcept { return -1; }
  static void close(Handle h) noexcept;
};
using UniqueFile = UniqueHandle<FileHandleTraits>;

}  // namespace dravok
