#pragma once
// The running process's own resident memory, for monitoring.

#include <cstdint>

namespace dravok {

// Bytes of this process resident in memory now (its working set on Windows); 0 when it cannot
// be read.
std::uint64_t residentBytes();

}  // namespace dravok
