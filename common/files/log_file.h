#pragma once
// A log's file, kept open for all the lines a process writes to it: each line is one write that
// lands at the end of the file as it then is, handed to the system at once (nothing of ours
// buffers it, so a crash loses no line written). Others may read, append to or delete the file
// meanwhile (on Windows FILE_SHARE_READ, FILE_SHARE_WRITE and FILE_SHARE_DELETE: a second agent
// or bridge of the till logs to the same file), and a log that starts afresh past a size
// empties the open file in place, which a reader holding it open does not prevent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/files/file_handle.h"
#include "common/result.h"

namespace dravok {

class LogFile {
 public:
  // Opens the file at the UTF-8 path, creating it (mode 0644) when missing.
  static Result<LogFile> open(const std::string& path);

  // One write of all the bytes at the end of the file.
  Status append(std::string_view bytes);
  // The file's size now, whoever wrote it.
  Result<std::uintmax_t> size() const;
  // Leaves the file empty; what is appended next starts it again.
  Status empty();

 private:
  explicit LogFile(UniqueFile handle) : handle_(std::move(handle)) {}

  UniqueFile handle_;
};

}  // namespace dravok
