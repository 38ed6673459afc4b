#pragma once
#include <boost/json.hpp>

#include "bridge-program/commands/reply.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// One fiscal receipt with its payment, from the request's basket. Fails only as the library
// does (Kind::library); every register refusal is answered in the reply.
CommandResult sale(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   Reply reply);

// Asks the register for its transaction status every 1.5 seconds until it reports 1 (the
// transaction is finished) or the time is up; under a session time limit, no later than a ping
// can still end within it. Returns the last status seen, -1 when the register never answered.
int waitTran(LockedSession& session, SteadyClock::duration limit);

}  // namespace dravok::kopru
