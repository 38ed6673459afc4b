#pragma once
#include <cstdint>
#include <string>

#include "common/result.h"

namespace dravok {

// The system's message for a Windows error code (US English where the system has it, trailing
// line breaks removed), or "winapi error #N" when there is none.
std::string winErrorText(std::uint32_t code);

inline Error winError(std::uint32_t code) {
  return Error{winErrorText(code), code};
}

}  // namespace dravok
