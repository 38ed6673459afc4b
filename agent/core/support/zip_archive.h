#pragma once
// A zip archive of named files written into memory (minizip, deflated), for a download.

#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace dravok::core::support {

struct ZipEntry {
  std::string name;  // its path inside the archive
  std::string data;
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // its time, local
};

// The archive's bytes; the error is minizip's step that failed.
Result<std::string> zipArchive(const std::vector<ZipEntry>& entries);

}  // namespace dravok::core::support
