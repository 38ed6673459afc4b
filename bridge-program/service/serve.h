#pragma once
// Service mode: one JSON request per input line, one JSON reply per output line, until the input
// ends or a reply asks for a fresh bridge.

#include <chrono>
#include <iosfwd>
#include <string_view>

#include "bridge-program/journal/sale_journal.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

inline constexpr std::chrono::milliseconds kKeepalivePeriod{60'000};

// Returns the exit code (0). Keyed requests go through the journal; without one (nullptr) their
// keys are ignored.
int serve(RegisterSession& session, std::istream& in, std::ostream& out,
          std::chrono::milliseconds keepalivePeriod = kKeepalivePeriod,
          SaleJournal* journal = nullptr);

// One reply as one JSON line, flushed.
void writeReplyLine(std::ostream& out, const bj::object& reply);

// A service that may not run (another bridge holds the application folder): answers the next
// request with this message, asking for a fresh bridge, and returns the exit code (0).
int refuseService(std::istream& in, std::ostream& out, std::string_view message);

// The reply to one request line, with "connected".
bj::object serveLine(LockedSession& session, std::string_view line, SaleJournal* journal = nullptr);

}  // namespace dravok::kopru
