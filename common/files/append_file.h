#pragma once
// A file opened for appending whole pieces: every append is one write that the system places at
// the end of the file, so processes appending to one file at once never overwrite each other
// (FILE_APPEND_DATA on Windows, O_APPEND elsewhere). Others may read and write it meanwhile.

#include <string>
#include <string_view>
#include <utility>

#include "common/files/file_handle.h"
#include "common/result.h"

namespace dravok {

class AppendFile {
 public:
  // Opens the file at the UTF-8 path, creating it (mode 0644) when missing.
  static Result<AppendFile> open(const std::string& path);

  // One write of all the bytes at the end of the file.
  Status append(std::string_view bytes);
  // Returns once everything appended so far is on the disk, not only in the system's cache
  // (FlushFileBuffers on Windows, fsync elsewhere).
  Status flushToDisk();

 private:
  explicit AppendFile(UniqueFile handle) : handle_(std::move(handle)) {}

  UniqueFile handle_;
};

// Opens the file, appends the bytes and closes it again.
Status appendToFile(const std::string& path, std::string_view bytes);

}  // namespace dravok
