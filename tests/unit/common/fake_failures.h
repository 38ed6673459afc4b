#pragma once
// How a test makes a fake fail, the same for every fake: the fake counts each call by name, and
// the test arms call N of a name (1-based), or call N and every later one, to fail with an error.

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/result.h"

namespace dravok::testing {

class FakeFailures {
 public:
  FakeFailures() = default;
  // A copy takes the counts and the armed failures but not the lock: some tests reset a fake by
  // assigning a fresh one.
  FakeFailures(const FakeFailures& other) : state_(other.state()) {}
  FakeFailures& operator=(const FakeFailures& other) {
    if (this == &other) return *this;
    State copied = other.state();
    std::lock_guard lock(mutex_);
    state_ = std::move(copied);
    return *this;
  }

  // Call `occurrence` (1-based) of `name` fails with `error`.
  void fail(const std::string& name, int occurrence, Error error) {
    std::lock_guard lock(mutex_);
    state_.once[{name, occurrence}] = std::move(error);
  }
  // The same for an interface that answers only a code.
  void fail(const std::string& name, int occurrence, std::uint32_t code) {
    fail(name, occurrence, Error{{}, code});
  }

  // Call `occurrence` of `name` and every later one fail with `error`, until a later-starting
  // arming of that name takes over.
  void failFrom(const std::string& name, int occurrence, Error error) {
    std::lock_guard lock(mutex_);
    state_.from[name][occurrence] = std::move(error);
  }
  void failFrom(const std::string& name, int occurrence, std::uint32_t code) {
    failFrom(name, occurrence, Error{{}, code});
  }

  // Counts one call of `name` and answers the error it fails with, if it was armed to.
  [[nodiscard]] std::optional<Error> record(const std::string& name) {
    std::lock_guard lock(mutex_);
    const int occurrence = ++state_.seen[name];
    if (auto once = state_.once.find({name, occurrence}); once != state_.once.end()) {
      return once->second;
    }
    auto from = state_.from.find(name);
    if (from == state_.from.end()) return std::nullopt;
    auto after = from->second.upper_bound(occurrence);
    if (after == from->second.begin()) return std::nullopt;
    return std::prev(after)->second;
  }

  // How many calls of `name` were counted so far.
  int count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = state_.seen.find(name);
    return it == state_.seen.end() ? 0 : it->second;
  }

 private:
  struct State {
    std::map<std::string, int> seen;
    std::map<std::pair<std::string, int>, Error> once;
    std::map<std::string, std::map<int, Error>> from;  // by first failing occurrence
  };
  State state() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

  mutable std::mutex mutex_;
  State state_;
};

}  // namespace dravok::testing
