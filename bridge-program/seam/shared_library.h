#pragma once
// Loading a shared library at run time (LoadLibraryExW / dlopen), behind one small seam.

#include <memory>
#include <string>

#include "common/result.h"

namespace dravok::ecr {

// The library's handle (an HMODULE on Windows, a dlopen handle elsewhere), for resolveProcs
// (common/system/proc_table.h). The library stays loaded while any copy of the pointer lives.
using SharedLibrary = std::shared_ptr<void>;

// Loads the library file at the UTF-8 path; the error carries the system's reason.
Result<SharedLibrary> openSharedLibrary(const std::string& path);

}  // namespace dravok::ecr
