/*
 * Maps an empty value to unsetenv, since setenv would store an empty variable.
 */
#include <cstdlib>

#include "tests/unit/ecr/test_env.h"

namespace pos::testing {

void setTestEnv(const char* name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
}

}  // namespace pos::testing
