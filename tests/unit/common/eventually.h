#pragma once
// For threaded tests: waits for a condition that another thread makes true, polling it, with a
// real deadline.

#include <chrono>
#include <functional>
#include <thread>

namespace dravok::testing {

// Whether `done` became true within `limit`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace dravok::testing
