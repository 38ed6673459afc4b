#pragma once
// A Windows command line is one text that the started program splits again (CommandLineToArgvW,
// the C runtime): quoting must survive that split for any path, spaces and quotes included.

#include <string>
#include <string_view>
#include <vector>

namespace dravok {

// One argument: unchanged when it is non-empty and holds no blank (space, tab, line feed,
// vertical tab) or double quote; otherwise in double quotes, with the backslashes before a quote
// (or before the closing quote) doubled and each inner quote escaped.
std::string quoteWindowsArgument(std::string_view argument);

// The program path in plain double quotes (a path holds no quote, and the program name is read
// back without backslash escapes), then each argument quoted as above, separated by single
// spaces.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace dravok
