#pragma once
// Log lines of the agent, the bridge and our terminal library: a local time stamp, one space,
// the message and a line end, in UTF-8.

#include <ctime>
#include <string>
#include <string_view>

namespace dravok {

struct LocalTime {
  std::tm calendar{};
  int milliseconds = 0;
};

// The local calendar time now, with its milliseconds.
LocalTime localNow();

struct LogLineFormat {
  char dateSeparator;        // between year, month and day
  bool milliseconds;         // ".mmm" after the seconds
  std::string_view lineEnd;  // appended after the message
  bool endOnlyWhenMissing;   // no second line end after a message that already ends with one
};

// "2025/03/01 09:15:02 message\n"
inline constexpr LogLineFormat kAgentLogFormat{'/', false, "\n", true};
// "2025-03-01 09:15:02.042 message\r\n"
inline constexpr LogLineFormat kBridgeLogFormat{'-', true, "\r\n", false};
// The library stamps like the bridge; its instance number, "[n] ", opens the message.
inline constexpr LogLineFormat kLibraryLogFormat = kBridgeLogFormat;

std::string formatLogLine(const LogLineFormat& format, const LocalTime& time,
                          std::string_view message);

// Text from outside (a request, a device) made safe for one log line: carriage return, line
// feed and tab become \r, \n and \t, every other control character (below 0x20, and 0x7F)
// \xHH. Nothing else changes, so no such text can start a line of its own.
std::string escapeControls(std::string_view text);

}  // namespace dravok
