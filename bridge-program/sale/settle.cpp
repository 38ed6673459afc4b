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

using journal::Step;

Reply finish(Reply reply, Outcome outcome, std::string_view message) {
  reply.outcome = outcome;
  reply.message = message;
  return reply;
}

Reply paid(Reply reply, std::string_view message, const std::string& zNo,
           const std::string& receiptNo) {
  reply.fields["receipt_no"] = receiptNo;
  return finish(std::move(reply), Outcome::paid,
                std::string(message) + " (Z " + zNo + " / fiş " + receiptNo + ").");
}

}  // namespace

CommandResult settleSale(LockedSession& session, const bj::object& request,
                         const journal::KeyedRequest& earlier, const ecr::Members& status,
                         Reply reply) {
  if (!earlier.hasStep(Step::payment)) {
    // Noted before anything is sent: a journal that cannot take it sends nothing.
    if (Status noted = session.noteStep(Step::resumed); !noted) {
      return notNoted(noted.error());
    }
    return sale(session, request, status, std::move(reply));
  }
  // Receipt numbers start again after a Z report: only the same number in the same Z period is
  // the receipt the first attempt opened.
  const bool sameReceipt = !earlier.receiptNo.empty() && status.ReceiptNum == earlier.receiptNo &&
                           (earlier.zNo.empty() || status.ZNum == earlier.zNo);
  if (sameReceipt && receiptOpen(status)) {
    session.noteFact(Step::closing);
    const auto closed = session.cmd(ecr::Tags::msgREQ_ReceiptEnd, {});
    if (!closed) return closed.error();
    if (codeOf(*closed) == 0) {
      // The register closes a receipt only once it is paid in full.
      session.noteFact(Step::closed);
      return paid(std::move(reply), kClosedNow, status.ZNum, earlier.receiptNo);
    }
    session.noteFact(Step::cancelling);
    const auto cancelled = tryCancel(session);
    if (!cancelled) return cancelled.error();
    if (*cancelled) {
      session.noteFact(Step::cancelled);
      return finish(std::move(reply), Outcome::failed, kCancelledUnpaid);
    }
    return finish(std::move(reply), Outcome::failed, kUnconfirmed);
  }
  // The receipt has ended, or another one is on the register. A finished receipt looks the same
  // closed or cancelled, so only the register's own acceptance of the payment, as the first
  // attempt noted it, says the money was taken.
  if (earlier.paymentTaken) {
    if (!earlier.authCode.empty()) reply.fields["auth_code"] = earlier.authCode;
    return paid(std::move(reply), kClosedEarlier, earlier.zNo.empty() ? status.ZNum : earlier.zNo,
                earlier.receiptNo);
  }
  // The first attempt cancelled its receipt itself, which the register allows only while
  // nothing is paid on it.
  if (earlier.hasStep(Step::cancelled)) {
    return finish(std::move(reply), Outcome::failed, kCancelledUnpaid);
  }
  return finish(std::move(reply), Outcome::failed, kUnknown);
}

}  // namespace dravok::kopru
