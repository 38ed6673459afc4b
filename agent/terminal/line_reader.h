#pragma once
// A buffered line reader over a child's standard output.

#include <memory>
#include <string>
#include <vector>

#include "agent/terminal/child_process.h"
#include "common/result.h"

namespace dravok::terminal {

// The message of the read error when the child's output has ended.
inline constexpr const char* kOutputEnded = "köprü programı kapandı";

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 65536;

  explicit LineReader(std::shared_ptr<ChildProcess> source);

  // The bytes up to and including the next line feed; an error when the output ends or fails
  // first (what came before that is dropped). Not for two threads at once.
  Result<std::string> readLine();

 private:
  std::shared_ptr<ChildProcess> source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace dravok::terminal
