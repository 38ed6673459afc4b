#pragma once
// A keyed sale asked for again after its first attempt ended without a reply (the bridge or the
// agent died, or the link dropped): the truth is read from the register, and no second payment
// is ever sent for the key.

#include <boost/json.hpp>

#include "bridge-program/commands/reply.h"
#include "bridge-program/session/register_session.h"
#include "common/journal/journal_index.h"

namespace dravok::kopru {

// earlier: what the journal tells of the first attempt; status: the register's status now.
// Without a payment sent, the sale runs again (a receipt the first attempt left open is
// cancelled as any stale receipt is). With one, the receipt is closed when the register confirms
// the payment, cancelled when it holds none, and otherwise left for the cashier to check.
CommandResult settleSale(LockedSession& session, const bj::object& request,
                         const journal::KeyedRequest& earlier, const ecr::Members& status,
                         Reply reply);

}  // namespace dravok::kopru
