#include <unistd.h>

#include <csignal>
#include <iostream>

#include "bridge-program/console/console.h"

namespace dravok::kopru {

void prepareConsole() {
  // A reader that went away must not kill the bridge before it has released the register.
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

std::string_view ansiColour(Colour colour) {
  switch (colour) {
    case Colour::Cyan:
      return "\033[96m";
    case Colour::Grey:
      return "\033[37m";
    case Colour::Green:
      return "\033[92m";
    case Colour::Red:
      return "\033[91m";
    case Colour::Yellow:
      return "\033[93m";
    case Colour::Plain:
      break;
  }
  return {};
}

class TerminalConsole : public Console {
 public:
  void write(std::string_view text, Colour colour) override {
    const std::string_view start = terminal_ ? ansiColour(colour) : std::string_view();
    if (start.empty()) {
      std::cout << text << std::flush;
      return;
    }
    // The reset goes before a final line feed, so that no colour reaches the next line.
    const bool lineEnd = text.ends_with('\n');
    if (lineEnd) text.remove_suffix(1);
    std::cout << start << text << "\033[0m" << (lineEnd ? "\n" : "") << std::flush;
  }

  std::optional<std::string> readLine() override {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }

 private:
  bool terminal_ = isatty(STDOUT_FILENO) == 1;
};

}  // namespace

std::unique_ptr<Console> systemConsole() {
  return std::make_unique<TerminalConsole>();
}

}  // namespace dravok::kopru
