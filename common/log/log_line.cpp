#include "common/log/log_line.h"

#include <chrono>
#include <cstdio>

#include "common/files/platform.h"
#include "common/text/ascii.h"

namespace dravok {

LocalTime localNow() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  LocalTime t;
  t.calendar = localTime(std::chrono::system_clock::to_time_t(now));
  t.milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
  return t;
}

std::string formatLogLine(const LogLineFormat& format, const LocalTime& time,
                          std::string_view message) {
  const std::tm& t = time.calendar;
  const char sep = format.dateSeparator;
  char stamp[80];
  int n = std::snprintf(stamp, sizeof stamp, "%04d%c%02d%c%02d %02d:%02d:%02d", t.tm_year + 1900,
                        sep, t.tm_mon + 1, sep, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  if (format.milliseconds) {
    n += std::snprintf(stamp + n, sizeof stamp - static_cast<std::size_t>(n), ".%03d",
                       time.milliseconds);
  }
  std::string line(stamp, static_cast<std::size_t>(n));
  line.push_back(' ');
  line.append(message);
  if (!format.endOnlyWhenMissing || !line.ends_with(format.lineEnd)) line.append(format.lineEnd);
  return line;
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out.push_back(c);
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out.push_back(kLowerHexDigits[b >> 4]);
      out.push_back(kLowerHexDigits[b & 0xF]);
    }
  }
  return out;
}

}  // namespace dravok
