#pragma once
// The serial port names that a request may give: "COM" followed by decimal digits, in any letter
// case. Whatever else a request names (a path, "\\.\" plus a device, a pipe) never reaches an
// open call, so a port setting cannot open or write a file.

#include <string_view>

namespace dravok {

bool isSerialPortName(std::string_view name);

}  // namespace dravok
