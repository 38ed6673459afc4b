#pragma once
#include <cstdint>
#include <string>

#include "common/result.h"

namespace dravok {

// The system's message for a Windows error code, in the user's language (US English where the
// system has no text in it, else any it has), trailing line breaks removed; "winapi error #N"
// when there is none.
std::string winErrorText(std::uint32_t code);

inline Error winError(std::uint32_t code) {
  return Error{winErrorText(code), code};
}

}  // namespace dravok
