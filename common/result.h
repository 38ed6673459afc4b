#pragma once
// Errors are values: a Turkish (or system) message, plus the Windows error code when one exists.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace dravok {

struct Error {
  std::string message;
  std::uint32_t code = 0;  // Windows error code behind the message, 0 when none
};

// A value or an error; E is Error unless a caller must tell kinds of failure apart, in which
// case it is a type of its own with a kind beside its message (never the message's text).
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// Success or an error, for operations that produce nothing; E as for Result.
template <class E = Error>
class [[nodiscard]] StatusOf {
 public:
  StatusOf() = default;
  StatusOf(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

using Status = StatusOf<>;

}  // namespace dravok
