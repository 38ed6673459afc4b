#pragma once
// Work that may take its time while the till serves: the update's checks and downloads run below
// the agent's other threads, for the processor and, on Windows, for the disk.

#include <functional>

namespace dravok::update {

// Runs work at a low priority and returns when it has ended; the caller's priority is as before.
void atLowPriority(const std::function<void()>& work);

}  // namespace dravok::update
