#pragma once
// A lock on a file that one process at a time can hold, for as long as it holds the object: a
// second holder is refused, also from another process, and the lock goes with the process that
// held it however it ends (a handle opened without sharing on Windows, flock elsewhere).

#include <optional>
#include <string>
#include <utility>

#include "common/files/file_handle.h"
#include "common/result.h"

namespace dravok {

class FileLock {
 public:
  // Takes the lock on the file at the UTF-8 path (created when missing) at once: nothing while
  // another holder has it, an error when the file cannot be opened at all.
  static Result<std::optional<FileLock>> tryTake(const std::string& path);

 private:
  explicit FileLock(UniqueFile handle) : handle_(std::move(handle)) {}

  UniqueFile handle_;
};

}  // namespace dravok
