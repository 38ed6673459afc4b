#pragma once
// A fixed number of places taken without waiting: a token holds one and gives it back when it
// ends, whichever way the work it guards ends.

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace dravok {

class Slots {
 public:
  class Token {
   public:
    Token(Token&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
    Token& operator=(Token&& other) noexcept {
      if (this != &other) {
        release();
        slots_ = std::exchange(other.slots_, nullptr);
      }
      return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }

   private:
    friend class Slots;
    explicit Token(Slots* slots) : slots_(slots) {}
    void release() {
      if (slots_ != nullptr) std::exchange(slots_, nullptr)->giveBack();
    }
    Slots* slots_;
  };

  explicit Slots(std::size_t count) : free_(count) {}
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;

  // A place, or none when all are taken. Its token must end before the Slots do.
  std::optional<Token> tryTake() {
    std::lock_guard lock(mutex_);
    if (free_ == 0) return std::nullopt;
    --free_;
    return Token(this);
  }

 private:
  void giveBack() {
    std::lock_guard lock(mutex_);
    ++free_;
  }

  std::mutex mutex_;
  std::size_t free_;
};

}  // namespace dravok
