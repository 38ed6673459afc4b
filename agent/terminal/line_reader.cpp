/*
 * Cuts the child's output into lines, refilling one buffer whenever it holds no line feed and
 * joining the pieces of a longer line.
 */
#include "agent/terminal/line_reader.h"

#include <algorithm>

namespace dravok::terminal {

LineReader::LineReader(std::shared_ptr<ChildProcess> source)
    : source_(std::move(source)), buffer_(kBufferSize) {}

Result<std::string> LineReader::readLine() {
  std::string line;
  for (;;) {
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto feed = std::find(first, last, '\n');
    if (feed != last) {
      line.append(first, feed + 1);
      // With "a\nb" buffered, this call returns "a\n" and the next one starts at "b".
      begin_ = static_cast<std::size_t>(feed + 1 - buffer_.begin());
      return line;
    }
    line.append(first, last);
    // Everything unread is now in line, so the next read may overwrite the buffer from its start.
    begin_ = end_ = 0;
    auto got = source_->read(buffer_.data(), buffer_.size());
    if (!got) return got.error();
    if (*got == 0) return Error{kOutputEnded};
    end_ = *got;
  }
}

}  // namespace dravok::terminal
