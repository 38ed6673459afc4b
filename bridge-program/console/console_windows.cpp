#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "bridge-program/console/console.h"
#include "common/text/utf.h"

namespace dravok::kopru {

void prepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

namespace {

// The console's own colours, as the system's console palette names them.
WORD attributeOf(Colour colour) {
  switch (colour) {
    case Colour::Cyan:
      return FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
    case Colour::Grey:
      return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    case Colour::Green:
      return FOREGROUND_GREEN | FOREGROUND_INTENSITY;
    case Colour::Red:
      return FOREGROUND_RED | FOREGROUND_INTENSITY;
    case Colour::Yellow:
      return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
    case Colour::Plain:
      break;
  }
  return 0;
}

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

class WindowsConsole : public Console {
 public:
  void write(std::string_view text, Colour colour) override {
    if (!outConsole_) {
      // Redirected: the bytes as they are, for a pipe or a file that expects UTF-8.
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool recolour = colour != Colour::Plain && GetConsoleScreenBufferInfo(out_, &info) != 0;
    if (recolour) {
      // The background stays as the user has it.
      const WORD background = info.wAttributes & 0xF0;
      SetConsoleTextAttribute(out_, background | attributeOf(colour));
    }
    // Wide text through the console's own call: Turkish letters show whatever the code page.
    const std::wstring wide = toWide(text);
    const wchar_t* p = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
      if (!WriteConsoleW(out_, p, chunk, &written, nullptr) || written == 0) break;
      p += written;
      left -= written;
    }
    if (recolour) SetConsoleTextAttribute(out_, info.wAttributes);
  }

  std::optional<std::string> readLine() override {
    if (!inConsole_) {
      std::string line;
      if (!std::getline(std::cin, line)) return std::nullopt;
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    std::wstring line;
    for (;;) {
      wchar_t buffer[256];
      DWORD read = 0;
      if (!ReadConsoleW(in_, buffer, 256, &read, nullptr) || read == 0) {
        if (line.empty()) return std::nullopt;
        break;
      }
      line.append(buffer, read);
      if (line.find(L'\n') != std::wstring::npos) break;
    }
    const std::size_t end = line.find_first_of(L"\r\n");
    if (end != std::wstring::npos) line.resize(end);
    return fromWide(line);
  }

 private:
  HANDLE out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in_ = GetStdHandle(STD_INPUT_HANDLE);
  bool outConsole_ = isConsole(out_);
  bool inConsole_ = isConsole(in_);
};

}  // namespace

std::unique_ptr<Console> systemConsole() {
  return std::make_unique<WindowsConsole>();
}

}  // namespace dravok::kopru
