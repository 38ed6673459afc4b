#pragma once
// The register commands other than the sale. Each handler takes the request, the status response
// of the dispatcher's query and the reply that already holds the status keys.

#include <boost/json.hpp>
#include <string_view>

#include "bridge-program/core/pos_kopru.h"

namespace kopru {

using Handler = bj::object (*)(PosKopru& k, const bj::object& request, const pos::Members& status,
                               bj::object reply);

// "release": drops the connection without contacting the register.
bj::object Release(PosKopru& k);

bj::object ConnectionReport(PosKopru& k, const bj::object& request, const pos::Members& status,
                            bj::object reply);
bj::object PairReport(PosKopru& k, const bj::object& request, const pos::Members& status,
                      bj::object reply);
bj::object Admin(PosKopru& k, const bj::object& request, const pos::Members& status,
                 bj::object reply);
bj::object Cashier(PosKopru& k, const bj::object& request, const pos::Members& status,
                   bj::object reply);
bj::object SingleRead(PosKopru& k, const bj::object& request, const pos::Members& status,
                      bj::object reply);
bj::object Cancel(PosKopru& k, const bj::object& request, const pos::Members& status,
                  bj::object reply);
bj::object XReport(PosKopru& k, const bj::object& request, const pos::Members& status,
                   bj::object reply);
bj::object ZReport(PosKopru& k, const bj::object& request, const pos::Members& status,
                   bj::object reply);
bj::object Raw(PosKopru& k, const bj::object& request, const pos::Members& status,
               bj::object reply);

// Logs the request's cashier in and leaves the register in sale mode; throws CmdException.
void CashierLogin(PosKopru& k, const bj::object& request);
// Cancels the open receipt, or closes it with a zero cash payment; throws CmdException.
void CancelOpen(PosKopru& k);

inline constexpr std::string_view kReceiptOpenMessage =
    "Cihazda açık fiş var; önce fişi tamamlayın veya iptal edin.";

// True when the status response says a receipt is open.
bool ReceiptOpen(const pos::Members& status);

}  // namespace kopru
