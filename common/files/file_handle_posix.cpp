#include <unistd.h>

#include "common/files/file_handle.h"

namespace dravok {

void FileHandleTraits::close(Handle h) noexcept {
  ::close(static_cast<int>(h));
}

}  // namespace dravok
