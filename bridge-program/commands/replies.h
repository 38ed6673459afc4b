#pragma once
// The shapes every handler answers with.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// {"status": "error", "message": message}, a new object.
bj::object err(std::string_view message);
// Drops the connection, then err(message) plus "restart": true: the bridge ends after it.
bj::object restart(LockedSession& session, std::string_view message);
// Sets the five status keys from a status response.
void info(LockedSession& session, const ecr::Members& status, bj::object& reply);
// Refreshes the status keys with one more status query (its failure is ignored), then sets
// "status" "paid" and the message.
bj::object done(LockedSession& session, bj::object reply, std::string_view message);

// The reply's text value, "" when missing or not text.
std::string replyText(const bj::object& reply, std::string_view key);

}  // namespace dravok::kopru
