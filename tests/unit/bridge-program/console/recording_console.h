#pragma once
// A console for tests: hands out the typed lines it was given and keeps everything written, in
// order, with its colour; typed lines show on the screen as a terminal echoes them.

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge-program/console/console.h"

namespace dravok::kopru::testing {

class RecordingConsole : public Console {
 public:
  struct Line {
    std::string text;
    Colour colour;
    bool operator==(const Line&) const = default;
  };

  void write(std::string_view text, Colour colour) override {
    writes.emplace_back(std::string(text), colour);
  }
  std::optional<std::string> readLine() override {
    ++reads;
    if (typed.empty()) return std::nullopt;
    std::string line = std::move(typed.front());
    typed.pop_front();
    writes.emplace_back(line + "\n", Colour::Plain);
    return line;
  }

  // Everything on the screen.
  std::string screen() const {
    std::string out;
    for (const auto& [text, colour] : writes) out += text;
    return out;
  }
  // The screen as lines, each with the colour of the write that ended it.
  std::vector<Line> lines() const {
    std::vector<Line> out;
    std::string current;
    for (const auto& [text, colour] : writes) {
      for (char c : text) {
        if (c != '\n') {
          current += c;
          continue;
        }
        out.push_back({current, colour});
        current.clear();
      }
    }
    if (!current.empty()) out.push_back({current, Colour::Plain});
    return out;
  }

  std::deque<std::string> typed;  // lines still to be typed; end of input after the last
  int reads = 0;
  std::vector<std::pair<std::string, Colour>> writes;
};

}  // namespace dravok::kopru::testing
