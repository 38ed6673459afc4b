#pragma once
// The turn that writers of one file take for each append: Windows needs none, but Wine finds the
// end and writes there in two steps, and two writers between them overwrite each other. The turn
// is an exclusive lock on one byte far past any log's end, so no reader or writer of the data
// ever meets it; every appending writer of ours takes the same byte.

#include <functional>

#include "common/result.h"

namespace dravok {

// Runs `step` in the file's turn; `file` is the file's HANDLE, opened with FILE_READ_DATA.
Status inWriteTurn(void* file, const std::function<Status()>& step);

}  // namespace dravok
