#include "common/files/write_turn_windows.h"

#include <windows.h>

#include "common/scope_exit.h"
#include "common/system/win_error.h"

namespace dravok {

namespace {

OVERLAPPED turnLock() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

}  // namespace

Status inWriteTurn(void* file, const std::function<Status()>& step) {
  OVERLAPPED lock = turnLock();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, /*dwReserved=*/0, /*nNumberOfBytesToLockLow=*/1,
                  /*nNumberOfBytesToLockHigh=*/0, &lock)) {
    return winError(GetLastError());
  }
  const ScopeExit unlock([&] {
    OVERLAPPED at = turnLock();
    UnlockFileEx(file, /*dwReserved=*/0, /*nNumberOfBytesToUnlockLow=*/1,
                 /*nNumberOfBytesToUnlockHigh=*/0, &at);
  });
  return step();
}

}  // namespace dravok
