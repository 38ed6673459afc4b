#pragma once
// A budget of memory shared by the pictures being decoded at once: a decode takes its share
// before it starts, waiting its turn for a short while, and a token gives the share back when the
// decode ends, whichever way it ends.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace dravok::print {

class DecodeBudget {
 public:
  class Token {
   public:
    Token(Token&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
    Token& operator=(Token&& other) noexcept {
      if (this != &other) {
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
      }
      return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }

   private:
    friend class DecodeBudget;
    Token(DecodeBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    void release() {
      if (budget_ != nullptr) std::exchange(budget_, nullptr)->giveBack(bytes_);
    }
    DecodeBudget* budget_;
    std::size_t bytes_;
  };

  // `bytes` in all; a share that is not free waits at most `wait`.
  DecodeBudget(std::size_t bytes, std::chrono::milliseconds wait)
      : capacity_(bytes), free_(bytes), wait_(wait) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  std::size_t capacity() const { return capacity_; }

  // `bytes` of the budget, in the order asked: one that would fit now still waits behind an
  // earlier one that does not, so a large picture is not passed over for ever. None when the
  // wait ran out, or at once when `bytes` is more than the whole budget. The token must end
  // before the budget does.
  std::optional<Token> take(std::size_t bytes);

  // How many wait for their share now.
  std::size_t waiting() const;

 private:
  void giveBack(std::size_t bytes);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t free_;
  std::list<std::size_t> queue_;  // the shares asked for, first come first
  const std::chrono::milliseconds wait_;
};

}  // namespace dravok::print
