#include "bridge-program/pcposokc/library_log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/files/app_dir.h"
#include "common/files/log_file.h"
#include "common/files/platform.h"
#include "common/log/log_line.h"

namespace dravok::pcposokc {

void LibraryLog::configure(bool on, const std::string& folder) {
  on_ = on && !folder.empty();
  folder_ = folder;
  file_.reset();
  if (on_) {
    std::error_code ignored;
    std::filesystem::create_directories(fsPath(folder_), ignored);
  }
}

void LibraryLog::write(std::string_view text) {
  if (!on_) return;
  // One reading of the clock, so that a line never lands in the file of another day than its
  // stamp.
  const LocalTime now = localNow();
  const std::tm& t = now.calendar;
  char name[40];
  std::snprintf(name, sizeof name, "PCPOSOKC_%04d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday);
  const std::string message = "[" + std::to_string(instance_) + "] " + std::string(text);
  // The day's file stays open until the day changes or the folder does.
  if (!file_ || name != today_) {
    file_.reset();
    auto opened = LogFile::open(joinPath(folder_, name));
    if (!opened) return;
    file_ = std::move(*opened);
  }
  if (!file_->append(formatLogLine(kLibraryLogFormat, now, message))) {
    file_.reset();
    return;
  }
  // The keepalive writes every minute for as long as the bridge runs: old days must go. Today's
  // file exists by now and counts as one of the days kept.
  if (name != today_) {
    today_ = name;
    pruneDailyLogs(folder_, kKeptLogDays);
  }
}

namespace {

bool isDailyLogName(std::string_view name) {
  constexpr std::string_view prefix = "PCPOSOKC_", suffix = ".log";
  if (name.size() != prefix.size() + 8 + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view date = name.substr(prefix.size(), 8);
  return std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void pruneDailyLogs(const std::string& folder, std::size_t keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> daily;
  for (fs::directory_iterator it(fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (isDailyLogName(utf8Path(it->path().filename())) && it->is_regular_file(ec)) {
      daily.push_back(it->path());
    }
  }
  if (daily.size() <= keep) return;
  // The names differ only in their dates, which sort as text.
  std::sort(daily.begin(), daily.end());
  for (std::size_t i = 0; i + keep < daily.size(); ++i) fs::remove(daily[i], ec);
}

std::string describeFields(const ecr::wire::RecordFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (value.empty() || name.starts_with('@')) continue;
    if (!out.empty()) out += ' ';
    out += name;
    out += '=';
    // The password is masked whole, its length included.
    if (name == "CashierPwd") {
      out += "****";
      continue;
    }
    for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return out;
}

}  // namespace dravok::pcposokc
