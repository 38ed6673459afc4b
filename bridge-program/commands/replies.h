#pragma once
// The shapes every handler answers with.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/commands/reply.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// An error with the message and no other key.
Reply err(std::string_view message);
// err("Köprü hatası: " + message): the bridge or the library failed, not the register.
Reply bridgeError(std::string_view message);
// The command's reply, or the bridge's error for the failure that ended the request (the
// library's).
Reply replyOf(CommandResult answered);
// Drops the connection, then err(message) asking for a fresh bridge: the bridge ends after it.
Reply restart(LockedSession& session, std::string_view message);
// Sets the five status keys from a status response.
void info(LockedSession& session, const ecr::Members& status, Reply& reply);
// Refreshes the status keys with one more status query (its failure is ignored), then the
// outcome paid with the message.
Reply done(LockedSession& session, Reply reply, std::string_view message);

// The reply's text value, "" when missing or not text.
std::string replyText(const bj::object& reply, std::string_view key);

}  // namespace dravok::kopru
