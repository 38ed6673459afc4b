#include <windows.h>

#include "agent/update/low_priority.h"

namespace dravok::update {

void atLowPriority(const std::function<void()>& work) {
  // The background mode lowers the thread's disk and memory priority too; where the system does
  // not take it, the lowest processor priority alone.
  const HANDLE self = GetCurrentThread();
  const int before = GetThreadPriority(self);
  const bool background = SetThreadPriority(self, THREAD_MODE_BACKGROUND_BEGIN) != FALSE;
  if (!background) SetThreadPriority(self, THREAD_PRIORITY_LOWEST);
  work();
  if (background) {
    SetThreadPriority(self, THREAD_MODE_BACKGROUND_END);
  } else {
    SetThreadPriority(self,
                      before == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : before);
  }
}

}  // namespace dravok::update
