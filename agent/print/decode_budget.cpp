/*
 * Hands out shares of a byte budget in the order asked, with one mutex guarding the queue and the
 * free count. Tokens return their shares through giveBack, which wakes the waiters.
 */
#include "agent/print/decode_budget.h"

namespace dravok::print {

std::optional<DecodeBudget::Token> DecodeBudget::take(std::size_t bytes) {
  if (bytes > capacity_) return std::nullopt;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  const auto place = queue_.insert(queue_.end(), bytes);
  const bool taken = changed_.wait_until(lock, deadline,
                                         [&] { return place == queue_.begin() && free_ >= bytes; });
  // Done after a timeout too: an entry left at the front would block all behind it.
  queue_.erase(place);
  if (taken) free_ -= bytes;
  // The next in line may go now, or may fit beside this one.
  changed_.notify_all();
  if (!taken) return std::nullopt;
  return Token(this, bytes);
}

std::size_t DecodeBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void DecodeBudget::giveBack(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
  }
  changed_.notify_all();
}

}  // namespace dravok::print
