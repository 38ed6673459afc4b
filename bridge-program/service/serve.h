#pragma once
// Service mode: one JSON request per input line, one JSON reply per output line, until the input
// ends or a reply asks for a fresh bridge.

#include <chrono>
#include <iosfwd>
#include <string_view>

#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

inline constexpr std::chrono::milliseconds kKeepalivePeriod{60'000};

// Returns the exit code (0).
int serve(RegisterSession& session, std::istream& in, std::ostream& out,
          std::chrono::milliseconds keepalivePeriod = kKeepalivePeriod);

// The reply to one request line, with "connected".
bj::object serveLine(LockedSession& session, std::string_view line);

}  // namespace dravok::kopru
