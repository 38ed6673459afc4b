#pragma once
// Where the agent listens, and the product title it answers with.

namespace dravok::core {

inline constexpr const char* kAgentHost = "127.0.0.1";
inline constexpr unsigned short kAgentPort = 17788;
inline constexpr const char* kAgentAddress = "127.0.0.1:17788";
// The fixed product title, reported by /ping whatever the configured application name.
inline constexpr const char* kProductName = "Talvoren Nimbrel";

}  // namespace dravok::core
