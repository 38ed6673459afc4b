#pragma once
// One owner for every kind of handle: a move-only wrapper that closes its handle exactly once.
//
// Traits describe the kind:
//   using Handle = ...;                   the handle type
//   static Handle invalid() noexcept;     the value that owns nothing
//   void close(Handle h) const noexcept;  releases a valid handle (may be static)
// Traits may carry state (the seam a handle came from); it moves with the handle.

#include <cstdio>
#include <utility>

namespace dravok {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle, Traits traits = Traits{}) noexcept
      : handle_(handle), traits_(std::move(traits)) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(other.release()), traits_(std::move(other.traits_)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
      traits_ = std::move(other.traits_);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != Traits::invalid(); }
  explicit operator bool() const noexcept { return valid(); }

  // Gives the handle up without closing it.
  Handle release() noexcept { return std::exchange(handle_, Traits::invalid()); }

  // Closes the handle held, if any, and takes `handle`.
  void reset(Handle handle = Traits::invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::invalid()) traits_.close(old);
  }

  // For calls that hand a new handle back through a pointer: closes the one held first.
  Handle* receive() noexcept {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::invalid();
  [[no_unique_address]] Traits traits_{};
};

// A C stream from fopen.
struct StdFileTraits {
  using Handle = std::FILE*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle f) noexcept { std::fclose(f); }
};
using UniqueStdFile = UniqueHandle<StdFileTraits>;

}  // namespace dravok
