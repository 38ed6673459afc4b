#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "agent/update/low_priority.h"

namespace dravok::update {

void atLowPriority(const std::function<void()>& work) {
  // A thread's nice value can be raised but not lowered again without privileges: the work gets
  // a thread of its own.
  std::thread([&work] {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    work();
  }).join();
}

}  // namespace dravok::update
