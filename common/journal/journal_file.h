#pragma once
// Where the journal's bytes live: its file in the application folder, or a fake in the tests
// that fails where a disk or another program would.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::journal {

// An append that failed, and whether any of its bytes may have reached the file (the file was
// opened, then the write or the flush failed).
struct AppendFailure {
  Error error;
  bool perhapsWritten = false;
};

class JournalFile {
 public:
  virtual ~JournalFile() = default;
  // The whole file; std::nullopt when there is none yet; an error when it is there but cannot
  // be read.
  virtual Result<std::optional<std::string>> read() = 0;
  // One write of the bytes at the end of the file, on the disk when this returns.
  virtual std::optional<AppendFailure> append(std::string_view bytes) = 0;
  // The file replaced by these bytes in one step: afterwards it holds the old bytes or all of the
  // new ones, and a failure leaves nothing else on the disk.
  virtual Status replace(std::string_view bytes) = 0;
  // Bytes free on the disk that holds the file.
  virtual Result<std::uint64_t> freeSpace() = 0;
};

// The file at this UTF-8 path.
std::unique_ptr<JournalFile> journalFileAt(std::string path);

}  // namespace dravok::journal
