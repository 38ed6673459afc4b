#pragma once
// Service mode: one JSON request per input line, one JSON reply per output line, until the input
// ends or a reply asks for a fresh bridge.

#include <chrono>
#include <iosfwd>

#include "bridge-program/core/pos_kopru.h"

namespace kopru {

inline constexpr std::chrono::milliseconds kKeepalivePeriod{60'000};

// Returns the exit code (0).
int Serve(PosKopru& k, std::istream& in, std::ostream& out,
          std::chrono::milliseconds keepalivePeriod = kKeepalivePeriod);

// The reply to one request line, with "connected"; the caller holds Gate.
bj::object ServeLine(PosKopru& k, std::string_view line);

}  // namespace kopru
