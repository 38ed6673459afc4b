#pragma once
// The bridge's own log, "kopru.log": one line per entry with a millisecond time stamp, CR LF
// line ends, started afresh once it grows past 2,000,000 bytes. The file stays open from the
// first entry on (each entry handed to the system as it is written); logging never fails its
// caller.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/log_file.h"

namespace dravok::kopru {

inline constexpr std::uintmax_t kLogLimitBytes = 2'000'000;

class BridgeLog {
 public:
  // The file is kopru.log in the folder; the folder is created when missing.
  explicit BridgeLog(std::string folder);
  // One line whatever the text holds: requests and the register put text into entries, and a
  // line break among it must not pass for an entry of its own, so control characters are
  // written as visible escapes (\r, \n, \xHH).
  void write(std::string_view text);
  const std::string& path() const { return path_; }

 private:
  // The open file, opened (with its folder made) when it is not yet.
  LogFile* file();

  std::string folder_;
  std::string path_;
  std::mutex mutex_;  // the size check and the append of one entry go together
  std::optional<LogFile> file_;
};

}  // namespace dravok::kopru
