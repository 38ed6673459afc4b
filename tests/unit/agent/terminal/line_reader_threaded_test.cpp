// Lines cut anywhere by the pipe come out whole; a line may be longer than the buffer.

#include "agent/terminal/line_reader.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/unit/agent/terminal/fake_child.h"

namespace dravok::terminal {
namespace {

// Output handed out in the given pieces, then its end (or a failure).
class Pieces final : public ChildProcess {
 public:
  Pieces(std::deque<std::string> pieces, std::optional<std::string> failure = {})
      : pieces_(std::move(pieces)), failure_(std::move(failure)) {}
  Status write(std::string_view) override { return {}; }
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    ++reads;
    if (pieces_.empty() && failure_) return Error{*failure_};
    return testing::takeOutput(pieces_, buffer, size);
  }
  void closeInput() override {}
  bool waitExit(std::chrono::milliseconds) override { return true; }
  void kill() override {}
  int reads = 0;

 private:
  std::deque<std::string> pieces_;
  std::optional<std::string> failure_;
};

std::vector<std::string> readAll(LineReader& reader, std::string& end) {
  std::vector<std::string> lines;
  for (;;) {
    auto line = reader.readLine();
    if (!line) {
      end = line.error().message;
      return lines;
    }
    lines.push_back(*line);
  }
}

TEST(LineReader, LinesComeOutWholeWhateverThePieces) {
  const std::string longLine = std::string(LineReader::kBufferSize * 2 + 17, 'x') + "\n";
  struct Case {
    const char* what;
    std::deque<std::string> pieces;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one piece, two lines", {"{\"a\":1}\n{}\n"}, {"{\"a\":1}\n", "{}\n"}},
      {"cut inside a line", {"{\"a\"", ":1}\n{", "}\n"}, {"{\"a\":1}\n", "{}\n"}},
      {"byte by byte", {"{", "}", "\n"}, {"{}\n"}},
      {"longer than the buffer", {longLine, "{}\n"}, {longLine, "{}\n"}},
      {"a tail without a line feed is not a line", {"{}\n{\"a\""}, {"{}\n"}},
  };
  for (const Case& c : cases) {
    LineReader reader(std::make_shared<Pieces>(c.pieces));
    std::string end;
    EXPECT_EQ(readAll(reader, end), c.lines) << c.what;
    EXPECT_EQ(end, kOutputEnded) << c.what;
  }
}

TEST(LineReader, ReadsInBufferSizedPiecesAndPassesFailuresOn) {
  auto source = std::make_shared<Pieces>(
      std::deque<std::string>{std::string(LineReader::kBufferSize * 3, 'y') + "\n"},
      "The pipe has been ended.");
  LineReader reader(source);
  std::string end;
  EXPECT_EQ(readAll(reader, end).size(), 1u);
  EXPECT_EQ(end, "The pipe has been ended.");
  EXPECT_EQ(source->reads, 5);  // four pieces of at most 65,536 bytes, then the failure
}

}  // namespace
}  // namespace dravok::terminal
