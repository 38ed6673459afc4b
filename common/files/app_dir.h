#pragma once
#include <string>

namespace dravok {

// The per-user application folder: LOCALAPPDATA (or, when that is empty, the roaming
// configuration folder) followed by Talvoren and Nimbrel; the relative Talvoren/Nimbrel when
// both are empty. Computed afresh on every call; not created here.
std::string appDir();

// Joins path pieces with the platform's separator, without doubling separators.
std::string joinPath(std::string base, const std::string& name);

}  // namespace dravok
