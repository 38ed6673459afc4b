#pragma once
// The bridge's console: UTF-8 on it in both directions, and the coloured lines and typed answers
// of the technician modes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::kopru {

// UTF-8 on the console in both directions, and the standard streams left byte for byte (no
// line-end translation), so that every reply line ends in a single line feed.
void prepareConsole();

enum class Colour { Plain, Cyan, Grey, Green, Red, Yellow };

class Console {
 public:
  virtual ~Console() = default;
  // Writes UTF-8 text (line feeds included) in the colour, then brings back the colour that was
  // in use before. Plain leaves the colour alone.
  virtual void write(std::string_view text, Colour colour) = 0;
  // One typed line without its line end; nothing once the input has ended.
  virtual std::optional<std::string> readLine() = 0;
};

// The process's console: on Windows the console itself when one is attached (its own colours,
// UTF-16 text), else standard output and input as UTF-8; elsewhere standard output with ANSI
// colours when it is a terminal.
std::unique_ptr<Console> systemConsole();

}  // namespace dravok::kopru
