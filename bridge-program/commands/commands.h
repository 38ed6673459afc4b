#pragma once
// The register commands other than the sale, as functions over the locked session. Each takes
// the request, the status response of the dispatcher's query and the reply that already holds
// the status keys; each answers with its reply, or with the failure that stopped it.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/commands/reply.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// One action's handler; the dispatcher's table maps action names to these.
using Command = CommandResult (*)(LockedSession& session, const bj::object& request,
                                  const ecr::Members& status, Reply reply);

// "release": drops the connection without contacting the register.
Reply release(LockedSession& session);

CommandResult connectionReport(LockedSession& session, const bj::object& request,
                               const ecr::Members& status, Reply reply);
CommandResult pairReport(LockedSession& session, const bj::object& request,
                         const ecr::Members& status, Reply reply);
CommandResult admin(LockedSession& session, const bj::object& request, const ecr::Members& status,
                    Reply reply);
CommandResult cashier(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      Reply reply);
CommandResult singleRead(LockedSession& session, const bj::object& request,
                         const ecr::Members& status, Reply reply);
CommandResult cancel(LockedSession& session, const bj::object& request, const ecr::Members& status,
                     Reply reply);
CommandResult xReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      Reply reply);
CommandResult zReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      Reply reply);
CommandResult raw(LockedSession& session, const bj::object& request, const ecr::Members& status,
                  Reply reply);

// Logs the request's cashier in and leaves the register in sale mode.
CmdStatus cashierLogin(LockedSession& session, const bj::object& request);
// Asks the register to cancel the open receipt; true when it did (it will not once a payment is
// on the receipt).
Result<bool, CmdFailure> tryCancel(LockedSession& session);
// Cancels the open receipt, or closes it with a zero cash payment (which the register takes only
// when the receipt is paid in full already); says which.
Result<ReceiptEnd, CmdFailure> cancelOpen(LockedSession& session);

inline constexpr std::string_view kReceiptOpenMessage =
    "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin.";

// True when the status response says a receipt is open.
bool receiptOpen(const ecr::Members& status);

}  // namespace dravok::kopru
