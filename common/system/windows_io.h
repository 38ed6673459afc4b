#pragma once
// Small Windows I/O steps as error values; only for *_windows.cpp files.

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "common/result.h"
#include "common/system/win_error.h"

namespace dravok {

// Writes all of bytes to a file or pipe, in pieces a DWORD can count.
inline Status writeAll(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, /*lpOverlapped=*/nullptr)) {
      return winError(GetLastError());
    }
    done += written;
  }
  return {};
}

}  // namespace dravok
