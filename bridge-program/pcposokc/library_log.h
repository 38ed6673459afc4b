#pragma once
// The library's own log: one file a day, "PCPOSOKC_YYYYMMDD.log", in the folder given to
// SetLogStat, of which the newest kKeptLogDays stay; the day's file is kept open. Writing failures
// are ignored: the log must never stop an exchange.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridge-program/wire/record_text.h"
#include "common/files/log_file.h"

namespace dravok::pcposokc {

class LibraryLog {
 public:
  explicit LibraryLog(int instance) : instance_(instance) {}
  void configure(bool on, const std::string& folder);
  // Starting a day's file removes the daily files beyond the newest kKeptLogDays.
  void write(std::string_view text);
  // The day's file closed; the next line opens it again.
  void close() { file_.reset(); }

 private:
  int instance_;
  bool on_ = false;
  std::string folder_;
  std::string today_;            // the file last written, whose folder has been pruned
  std::optional<LogFile> file_;  // today_'s, kept open
};

inline constexpr std::size_t kKeptLogDays = 14;

// Removes from the folder the daily files ("PCPOSOKC_" + eight digits + ".log") beyond the
// newest `keep`, by the date in their names; no other file is touched.
void pruneDailyLogs(const std::string& folder, std::size_t keep);

// The fields for a log line: "Name=Value" pairs of the non-empty fields, the cashier password
// masked, the link's own "@" fields left out.
std::string describeFields(const ecr::wire::RecordFields& fields);

}  // namespace dravok::pcposokc
