#pragma once
#include <string>

namespace pos::testing {

// Sets an environment variable of the test process (removes it when value is empty), so the
// library loaded into the process sees it.
void setTestEnv(const char* name, const std::string& value);

}  // namespace pos::testing
