/*
 * Converts name and value to wide strings and passes a null pointer for an empty value, which
 * deletes the variable.
 */
#include <windows.h>

#include "common/utf.h"
#include "tests/unit/ecr/test_env.h"

namespace pos::testing {

void setTestEnv(const char* name, const std::string& value) {
  const std::wstring wide = dravok::utf::toWide(value);
  SetEnvironmentVariableW(dravok::utf::toWide(name).c_str(),
                          value.empty() ? nullptr : wide.c_str());
}

}  // namespace pos::testing
