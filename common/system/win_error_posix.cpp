#include "common/system/win_error.h"

namespace dravok {

// Away from Windows there is no system message table: tests see the numeric form.
std::string winErrorText(std::uint32_t code) {
  return "winapi error #" + std::to_string(code);
}

}  // namespace dravok
