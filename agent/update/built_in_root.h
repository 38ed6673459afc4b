#pragma once
// The first trusted root.json, built into the executable from the file that the CMake cache
// variable DRAVOK_UPDATE_ROOT names (by default the test feed's root, whose keys are test
// fixtures). A root.json in the update state folder takes precedence over it.

#include <string_view>

namespace dravok::update {

std::string_view builtInRoot();

}  // namespace dravok::update
