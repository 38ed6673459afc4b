#pragma once
// Replacing the installed copy without ever leaving a partial one. Errors carry the system's
// text.

#include <string>

#include "common/result.h"

namespace dravok::install {

// Creates the destination's folder (with parents), reads the source and replaces the
// destination through a ".yeni" file (replaceFile in common/files/whole_file.h). The destination is
// thus the old file, the complete new one, or absent (only when the rename failed); a temporary
// file left by a failed attempt is truncated by the next one.
Status copyFile(const std::string& source, const std::string& destination);

}  // namespace dravok::install
