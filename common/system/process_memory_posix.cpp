#include "common/system/process_memory.h"

#include <unistd.h>

#include <fstream>

namespace dravok {

std::uint64_t residentBytes() {
  // The second field of statm: resident pages.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace dravok
