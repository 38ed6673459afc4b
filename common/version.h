#pragma once
// The agent's own version. It is defined apart from everything that reads it (version.cpp.in,
// generated from PROJECT_VERSION, as the resource script's version block is), so that one build
// links the same code into a copy of another version: the end-to-end tests' release.

namespace dravok {

extern const char* const kVersion;

}  // namespace dravok
