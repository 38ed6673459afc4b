#include "common/log/log_line.h"

#include <gtest/gtest.h>

namespace dravok {
namespace {

LocalTime march1st(int milliseconds) {
  LocalTime t;
  t.calendar.tm_year = 125;
  t.calendar.tm_mon = 2;
  t.calendar.tm_mday = 1;
  t.calendar.tm_hour = 9;
  t.calendar.tm_min = 15;
  t.calendar.tm_sec = 2;
  t.milliseconds = milliseconds;
  return t;
}

TEST(LogLine, TheThreeFormats) {
  const struct {
    const char* what;
    LogLineFormat format;
    int milliseconds;
    std::string message;
    std::string line;
  } cases[] = {
      {"agent", kAgentLogFormat, 42, "Nimbrel 2.4.1 başladı (127.0.0.1:17788)",
       "2025/03/01 09:15:02 Nimbrel 2.4.1 başladı (127.0.0.1:17788)\n"},
      {"agent, message with its own line feed", kAgentLogFormat, 0, "ends with a line feed\n",
       "2025/03/01 09:15:02 ends with a line feed\n"},
      {"agent, empty message", kAgentLogFormat, 0, "", "2025/03/01 09:15:02 \n"},
      {"bridge", kBridgeLogFormat, 42, "ödeme alındı", "2025-03-01 09:15:02.042 ödeme alındı\r\n"},
      {"bridge, message with its own line end", kBridgeLogFormat, 7, "x\r\n",
       "2025-03-01 09:15:02.007 x\r\n\r\n"},
      {"library", kLibraryLogFormat, 999, "[3] SendCmd", "2025-03-01 09:15:02.999 [3] SendCmd\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLogLine(c.format, march1st(c.milliseconds), c.message), c.line) << c.what;
  }
}

TEST(LogLine, ControlCharactersOfOutsideTextBecomeVisibleEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Kasa\r\n2025/03/01 09:15:02 sahte satır", "Kasa\\r\\n2025/03/01 09:15:02 sahte satır"},
      {"a\tb", "a\\tb"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), "\\x00\\x01\\x1b\\x1f\\x7f"},
      {"\\\\sunucu\\Kasa ~ Çay", "\\\\sunucu\\Kasa ~ Çay"},
      {"\xff\xfe", "\xff\xfe"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escapeControls(text), escaped) << escaped;
}

}  // namespace
}  // namespace dravok
