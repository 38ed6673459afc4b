#include "bridge-program/sale/settle.h"

#include <string_view>

#include "bridge-program/commands/commands.h"
#include "bridge-program/sale/sale.h"
#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_codes.h"

namespace dravok::kopru {

namespace {

constexpr std::string_view kClosedEarlier = "Ödeme önceki denemede alınmış; fiş cihazda kapanmış";
constexpr std::string_view kClosedNow = "Ödeme önceki denemede alınmıştı; fiş şimdi kapatıldı";
constexpr std::string_view kCancelledUnpaid =
    "Önceki denemede ödeme alınmamıştı; fiş iptal edildi. Satışı yeni bir denemeyle yapın.";
constexpr std::string_view kUnconfirmed =
    "Önceki denemenin ödemesi doğrulanamadı: fiş ödeme aşamasında kaldı ve kapatılamadı. Kartın "
    "çekilip çekilmediğini cihazdan / slipten kontrol edin. Fiş iptal edilmedi; yeni ödeme "
    "gönderilmedi.";
constexpr std::string_view kUnknown =
    "Önceki denemenin sonucu yazarkasadan doğrulanamadı; kartın çekilip çekilmediğini cihazdan / "
    "slipten kontrol edin. Yeni ödeme gönderilmedi.";

bj::object finish(bj::object reply, std::string_view status, std::string_view message) {
  reply["status"] = status;
  reply["message"] = message;
  return reply;
}

bj::object paid(bj::object reply, std::string_view message, const std::string& zNo,
                const std::string& receiptNo) {
  reply["receipt_no"] = receiptNo;
  return finish(std::move(reply), "paid",
                std::string(message) + " (Z " + zNo + " / fiş " + receiptNo + ").");
}

}  // namespace

bj::object settleSale(LockedSession& session, const bj::object& request,
                      const journal::KeyedRequest& earlier, const ecr::Members& status,
                      bj::object reply) {
  if (!earlier.hasStep("payment")) {
    session.noteFact("resumed");
    return sale(session, request, status, std::move(reply));
  }
  // Only the receipt the first attempt opened can tell about its payment.
  if (earlier.receiptNo.empty() || status.ReceiptNum != earlier.receiptNo) {
    return finish(std::move(reply), "failed", kUnknown);
  }
  const int tran = parseInt(status.TranStatus);
  if (tran == kTranFinished) {
    // The register closes a receipt only once it is paid in full.
    return paid(std::move(reply), kClosedEarlier, status.ZNum, earlier.receiptNo);
  }
  if (!receiptOpen(status)) return finish(std::move(reply), "failed", kUnknown);

  session.noteFact("closing");
  const CmdResult closed = session.cmd(ecr::Tags::msgREQ_ReceiptEnd, {});
  if (codeOf(closed) == 0) {
    session.noteFact("closed");
    return paid(std::move(reply), kClosedNow, status.ZNum, earlier.receiptNo);
  }
  session.noteFact("cancelling");
  if (tryCancel(session)) {
    session.noteFact("cancelled");
    return finish(std::move(reply), "failed", kCancelledUnpaid);
  }
  return finish(std::move(reply), "failed", kUnconfirmed);
}

}  // namespace dravok::kopru
