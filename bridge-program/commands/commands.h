#pragma once
// The register commands other than the sale, as functions over the locked session. Each takes
// the request, the status response of the dispatcher's query and the reply that already holds
// the status keys.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// One action's handler; the dispatcher's table maps action names to these.
using Command = bj::object (*)(LockedSession& session, const bj::object& request,
                               const ecr::Members& status, bj::object reply);

// "release": drops the connection without contacting the register.
bj::object release(LockedSession& session);

bj::object connectionReport(LockedSession& session, const bj::object& request,
                            const ecr::Members& status, bj::object reply);
bj::object pairReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      bj::object reply);
bj::object admin(LockedSession& session, const bj::object& request, const ecr::Members& status,
                 bj::object reply);
bj::object cashier(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   bj::object reply);
bj::object singleRead(LockedSession& session, const bj::object& request, const ecr::Members& status,
                      bj::object reply);
bj::object cancel(LockedSession& session, const bj::object& request, const ecr::Members& status,
                  bj::object reply);
bj::object xReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   bj::object reply);
bj::object zReport(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   bj::object reply);
bj::object raw(LockedSession& session, const bj::object& request, const ecr::Members& status,
               bj::object reply);

// Logs the request's cashier in and leaves the register in sale mode; throws CmdException.
void cashierLogin(LockedSession& session, const bj::object& request);
// Asks the register to cancel the open receipt; true when it did (it will not once a payment is
// on the receipt).
bool tryCancel(LockedSession& session);
// Cancels the open receipt, or closes it with a zero cash payment (which the register takes only
// when the receipt is paid in full already); says which. Throws CmdException.
ReceiptEnd cancelOpen(LockedSession& session);

inline constexpr std::string_view kReceiptOpenMessage =
    "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin.";

// True when the status response says a receipt is open.
bool receiptOpen(const ecr::Members& status);

}  // namespace dravok::kopru
