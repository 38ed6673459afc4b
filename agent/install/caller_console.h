#pragma once
// A line for whoever started this program from a command line or a script: the agent is a
// windowed program with no console of its own, and a box would hold a script that calls it.

#include <string>

namespace dravok::install {

// Writes `line` and a line break to the output this process was given (a pipe or a file, as a
// script redirects it), else to the console of the process that started it; nothing when there
// is neither (started from the desktop). Never opens a window.
void tellCaller(const std::string& line);

}  // namespace dravok::install
