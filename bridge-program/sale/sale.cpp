// The sale leaves the register clean whatever happens: a stale receipt is cancelled first, lines
// go in batches with a one-line fallback, and a failed receipt is cancelled, except when money
// may already have been taken: then it is left for the operator with a message that says so.
#include "bridge-program/sale/sale.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <span>

#include "bridge-program/commands/commands.h"
#include "bridge-program/commands/replies.h"
#include "bridge-program/sale/item_text.h"
#include "bridge-program/sale/number_rule.h"
#include "bridge-program/sale/register_fields.h"
#include "bridge-program/sale/sale_plan.h"
#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_codes.h"

namespace dravok::kopru {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBatchSize = 8;
// Names the register may find too long are tried shorter, one line at a time.
constexpr std::size_t kNameLengths[] = {20, 16, 12};
constexpr int kMaxAnswers = 3;
constexpr auto kPollPause = 1500ms;
constexpr auto kPaymentWait = 45s;
constexpr auto kCloseWait = 4s;
constexpr int kCloseRounds = 15;
// The agent waits 175 s for a reply and then ends the bridge, whatever the register is doing: a
// sale sends nothing that could still be running by then, with a margin for the reply.
constexpr auto kSaleLimit = 160s;
// The code given to a payment exchange that the library failed: as with a
// lost link, only the register knows whether the money was taken.
constexpr int kPaymentLinkLost = -1;

constexpr std::string_view kPaidNotClosed =
    "Ödeme alındı ama fiş kapatılamadı; yazarkasadan kontrol edin (fiş iptal edilmedi).";
constexpr std::string_view kSilentAfterPayment =
    "Yazarkasa ödeme sonrası yanıt vermedi; kartın çekilip çekilmediğini cihazdan / slipten "
    "kontrol edin. Fiş iptal edilmedi.";
constexpr std::string_view kPaymentUnconfirmed =
    "Ödeme doğrulanamadı: bağlantı ödeme sırasında koptu, fiş ödeme aşamasında kaldı ve "
    "kapatılamadı. Kartın çekilip çekilmediğini cihazdan / slipten kontrol edin. Fiş iptal "
    "edilmedi.";

constexpr ecr::Tags kPay = ecr::Tags::msgREQ_DoPayment;
constexpr ecr::Tags kClose = ecr::Tags::msgREQ_ReceiptEnd;

// Receipt-open refusals that a cashier login cures.
bool needsCashier(int code) {
  return code == kCodeNoCashier || code == kCodeNotSaleMode || code == kCodeLoginRequired;
}

ecr::Members batch(std::span<const ecr::BatchTranItem> items) {
  ecr::Members m;
  m.BatchItemCnt = std::to_string(items.size());
  m.BatchTranItems.assign(items.begin(), items.end());
  return m;
}

using journal::Step;

CmdFailure refusal(int code, std::string message, ecr::Members response) {
  return {CmdFailure::Kind::refused, code, std::move(message), std::move(response)};
}

class Sale {
 public:
  Sale(LockedSession& session, const bj::object& request, const SalePlan& plan, Reply reply)
      : session_(session),
        request_(request),
        plan_(plan),
        reply_(std::move(reply)),
        deadline_(session.requestStart() + kSaleLimit) {}

  // Everything from the sale-mode check to the closed receipt.
  CommandResult run(const ecr::Members& status) {
    ExchangesEndBy saleLimit(session_, deadline_);
    // A receipt an earlier request left is settled here; its request's outcome is then known.
    if (parseInt(status.TranStatus) == kTranFinished) {
      session_.noteReceiptEnded(status, ReceiptEnd::ended);
    }
    if (parseInt(status.EcrMode) != kModeSale) {
      if (CmdStatus login = cashierLogin(session_, request_); !login) return login.error();
    }
    if (receiptOpen(status)) {
      const auto ended = cancelOpen(session_);
      if (!ended) return ended.error();
      session_.noteReceiptEnded(status, *ended);
    }
    {
      // Once this sale's receipt is open, every step before the payment leaves it the whole
      // time a customer may take at the reader; when a step cannot, the receipt is cancelled
      // unpaid.
      ExchangesEndBy payableLimit(session_, deadline_ - ecr::wire::exchangeLimit(kPay));
      if (CmdStatus opened = openReceipt(); !opened) return opened.error();
      if (CmdStatus written = writeLines(); !written) return written.error();
    }
    return pay();
  }

  // A register refusal: cancel the receipt when this sale opened it.
  Reply failed(const CmdFailure& e) {
    ExchangesEndBy saleLimit(session_, deadline_);
    std::string message =
        e.code == kCodeCardTimeout || parseInt(e.response.InternalErrNum) == kCodeCardTimeout
            ? "Kart okutulmadı (cihazda süre doldu)."
            : e.message;
    if (receiptOpen_) {
      session_.noteFact(Step::cancelling);
      if (const auto cancelled = cancelOpen(session_)) {
        session_.noteFact(Step::cancelled);
        message += " Fiş iptal edildi.";
      } else {
        message += " Fiş iptal edilemedi, cihazdan kontrol edin: " + cancelled.error().message;
      }
    }
    return finish(receiptOpen_ ? Outcome::failed : Outcome::error, message);
  }

 private:
  Reply finish(Outcome outcome, std::string_view message) {
    reply_.outcome = outcome;
    reply_.message = message;
    return std::move(reply_);
  }

  CmdStatus openReceipt() {
    ecr::Members begin;
    begin.DocumentType = "00";
    auto r = session_.cmd(ecr::Tags::msgREQ_RcptBegin, begin);
    if (!r) return r.error();
    const int code = codeOf(*r);
    ecr::Members response = std::move(r->response);
    if (needsCashier(code)) {
      if (CmdStatus login = cashierLogin(session_, request_); !login) return login.error();
      auto again = session_.send(ecr::Tags::msgREQ_RcptBegin, begin, "Fiş açılamadı");
      if (!again) return again.error();
      response = std::move(*again);
    } else if (code != 0) {
      return refusal(code, "Fiş açılamadı: " + session_.explainCode(code, response),
                     std::move(response));
    }
    receiptOpen_ = true;
    opened_ = std::move(response);
    if (!opened_.ZNum.empty()) reply_.fields["z_no"] = opened_.ZNum;
    if (Status noted = session_.noteStep(
            Step::opened, {{"receipt_no", opened_.ReceiptNum}, {"z_no", opened_.ZNum}});
        !noted) {
      return notNoted(noted.error());
    }
    return {};
  }

  CmdStatus writeLines() {
    Decimal written;
    const auto& lines = plan_.lines;
    for (std::size_t from = 0; from < lines.size(); from += kBatchSize) {
      const std::span group(lines.begin() + from,
                            lines.begin() + std::min(from + kBatchSize, lines.size()));
      std::vector<ecr::BatchTranItem> items;
      for (const RegisterLine& line : group) items.push_back(line.item);
      auto r = session_.cmd(ecr::Tags::msgREQ_BatchTran, batch(items));
      if (!r) return r.error();
      if (const int code = codeOf(*r); code != 0) {
        // Only a register total that still matches the lines before this group proves that
        // none of the group is on the receipt; otherwise writing it again would double it.
        if (differ(receiptTotal(), written)) {
          return refusal(code,
                         "Ürünler yazılırken hata: " + session_.explainCode(code, r->response),
                         std::move(r->response));
        }
        for (const RegisterLine& line : group) {
          if (CmdStatus one = writeOne(line); !one) return one;
        }
      }
      for (const RegisterLine& line : group) written += line.total;
    }
    if (Status noted = session_.noteStep(Step::lines, {{"count", lines.size()}}); !noted) {
      return notNoted(noted.error());
    }
    return {};
  }

  // The receipt's running total in lira; 0 when the register does not tell.
  Decimal receiptTotal() {
    const auto r = session_.cmd(ecr::Tags::msgREQ_GetReceiptTot, {});
    if (r && codeOf(*r) == 0) return numberOfText(r->response.Amount).shifted(-2);
    return Decimal();
  }

  CmdStatus writeOne(RegisterLine line) {
    auto& item = line.item;
    std::size_t length = 0;
    item.ItemName = ascii(line.fullName, kNameLengths[length]);
    for (;;) {
      auto r = session_.cmd(ecr::Tags::msgREQ_BatchTran, batch({&item, 1}));
      if (!r) return r.error();
      const int code = codeOf(*r);
      if (code == 0) return {};
      if (code == kCodeBadItem && length + 1 < std::size(kNameLengths)) {
        item.ItemName = ascii(line.fullName, kNameLengths[++length]);
        continue;
      }
      if (code == kCodeBadItem && item.Barcode != innerCode(line.number)) {
        item.Barcode = innerCode(line.number);
        continue;
      }
      return refusal(
          code,
          "Ürün yazılamadı (" + item.ItemName + "): " + session_.explainCode(code, r->response),
          std::move(r->response));
    }
  }

  CommandResult pay() {
    // From here on the card may be charged: a repeat of this request must know.
    if (Status noted = session_.noteStep(
            Step::payment, {{"amount", plan_.paymentAmount}, {"type", plan_.paymentType}});
        !noted) {
      return notNoted(noted.error());
    }
    auto attempt = paymentAttempt();
    if (!attempt) return attempt.error();
    CmdResult& r = *attempt;

    const std::string failure = plan_.card ? "Kart ödemesi alınamadı: " : "Ödeme kaydedilemedi: ";
    const int code = codeOf(r);
    // A question still unanswered is no payment, whatever its error number says. The register's
    // acceptance is what a repeat after a crash may later call "paid" on.
    const bool taken = code == 0 && !asksQuestion(r);
    bj::object answered{{"code", code}, {"taken", taken}};
    if (taken && !r.response.AuthCode.empty()) answered["auth_code"] = r.response.AuthCode;
    session_.noteFact(Step::answered, answered);
    if (code == 0 && asksQuestion(r)) {
      return refusal(code, failure + "cihaz üç yanıttan sonra yine bilgi sordu.",
                     std::move(r.response));
    }
    if (code < 0) {
      if (auto settled = afterLostLink()) return std::move(*settled);
    }
    if (code != 0) {
      return refusal(code, failure + session_.explainCode(code, r.response), std::move(r.response));
    }
    reply_.fields["auth_code"] = r.response.AuthCode;
    reply_.fields["card_no"] = r.response.CardNum;
    return close(/*confirmed=*/true);
  }

  static bool asksQuestion(const CmdResult& r) {
    return r.result == 0 && r.response.ResponsedTag == ecr::Tags::msgREQ_InfoInquiry;
  }

  // One payment: the payment exchange, and the register's information questions answered, at
  // most kMaxAnswers of them. The last answer is the payment's outcome.
  Result<CmdResult, CmdFailure> paymentAttempt() {
    ecr::Members payment;
    payment.PaymentType = plan_.paymentType;
    payment.Amount = plan_.paymentAmount;
    payment.CurrIndex = "0";
    auto r = payExchange(kPay, payment);
    for (int answered = 0; answered < kMaxAnswers && r && asksQuestion(*r); ++answered) {
      session_.log("cihaz sorusu: bilgi sorgusu (kart " + r->response.CardPrefix + ")");
      ecr::Members answer;
      answer.InternalErrNum = "0000";
      answer.InstallmentCnt = "1";
      answer.Amount = plan_.paymentAmount;
      answer.TranAction = "0";
      r = payExchange(ecr::Tags::msgRSP_InfoInquiry, answer);
    }
    return r;
  }

  // The link broke during the payment: the register alone knows whether the card was charged,
  // and it is asked until the wait (which leaves time for one close) is over. Nothing when it
  // ends the receipt's state unknown: the payment's failure is then answered as any other.
  std::optional<Reply> afterLostLink() {
    const int status = waitForRegister(kPaymentWait);
    if (status == kTranFinished) {
      receiptOpen_ = false;
      reply_.fields["receipt_no"] = opened_.ReceiptNum;
      return finish(Outcome::paid, "Ödeme alındı; fiş cihazda kapandı.");
    }
    if (status == kTranPaymentPhase) {
      // The receipt is in its payment phase, which is no proof of a payment in full: only a
      // close that succeeds confirms it. Never cancelled either way.
      return close(/*confirmed=*/false);
    }
    if (status == -1) {
      receiptOpen_ = false;
      return finish(Outcome::failed, kSilentAfterPayment);
    }
    return std::nullopt;
  }

  // An exchange that may take money. A library failure during it leaves the outcome as unknown
  // as a lost link does, and is answered the same way; a refusal to start it for lack of time
  // sent nothing and stays the failure it is.
  Result<CmdResult, CmdFailure> payExchange(ecr::Tags tag, const ecr::Members& request) {
    auto r = session_.cmd(tag, request);
    if (!r && r.error().kind == CmdFailure::Kind::library) return CmdResult{kPaymentLinkLost, {}};
    return r;
  }

  // waitTran, ending in time for one close of the receipt.
  int waitForRegister(SteadyClock::duration limit) {
    ExchangesEndBy closeFits(session_, deadline_ - ecr::wire::exchangeLimit(kClose));
    return waitTran(session_, limit);
  }

  // From here on the receipt is never cancelled. confirmed: the register accepted the payment;
  // otherwise only a close that succeeds proves it was taken in full.
  Reply close(bool confirmed) {
    ecr::Members closed;
    session_.noteFact(Step::closing);
    const auto closeResult = closeReceipt(closed);
    // A library failure here must not read as a sale that never happened.
    if (!closeResult) session_.log("fiş kapatılamadı: " + closeResult.error().message);
    const bool done = closeResult && *closeResult;
    receiptOpen_ = false;
    session_.noteFact(done ? Step::closed : Step::notClosed);
    if (!done) {
      if (!confirmed) return finish(Outcome::failed, kPaymentUnconfirmed);
      reply_.fields["receipt_no"] = opened_.ReceiptNum;
      return finish(Outcome::paid, kPaidNotClosed);
    }
    const std::string receiptNo =
        closed.ReceiptNum.empty() ? opened_.ReceiptNum : closed.ReceiptNum;
    reply_.fields["receipt_no"] = receiptNo;
    std::string message =
        plan_.card ? "Kart ödemesi alındı, yazarkasa fişi kesildi" : "Yazarkasa fişi kesildi";
    if (!receiptNo.empty()) {
      message += " (Z " + replyText(reply_.fields, "z_no") + " / fiş " + receiptNo + ")";
    }
    return finish(Outcome::paid, message + ".");
  }

  // The first close, then up to kCloseRounds waits, each followed by one more close while the
  // receipt is still open; all within the sale's time. True once the receipt is closed; closed
  // is the response that tells its number.
  Result<bool, CmdFailure> closeReceipt(ecr::Members& closed) {
    if (!session_.fits(kClose)) return false;
    auto r = session_.cmd(kClose, {});
    if (!r) return r.error();
    const bool done = codeOf(*r) == 0;
    closed = std::move(r->response);
    if (done) return true;
    for (int round = 0; round < kCloseRounds && timeForAnotherRound(); ++round) {
      const int status = waitForRegister(kCloseWait);
      if (status == kTranFinished) return true;
      if ((status == kTranReceiptOpen || status == kTranPaymentPhase) && session_.fits(kClose)) {
        auto again = session_.cmd(kClose, {});
        if (!again) return again.error();
        if (again->result == 0 && parseInt(again->response.InternalErrNum) <= 0) {
          closed = std::move(again->response);
          return true;
        }
      }
    }
    return false;
  }

  // A round is worth starting while one status query and one close still fit.
  bool timeForAnotherRound() const {
    return session_.now() + ecr::wire::exchangeLimit(ecr::Tags::msgREQ_Ping) +
               ecr::wire::exchangeLimit(kClose) <=
           deadline_;
  }

  LockedSession& session_;
  const bj::object& request_;
  const SalePlan& plan_;
  Reply reply_;
  const SteadyClock::time_point deadline_;
  // Set once the receipt is open, cleared when the payment phase has ended either way.
  bool receiptOpen_ = false;
  ecr::Members opened_;
};

}  // namespace

int waitTran(LockedSession& session, SteadyClock::duration limit) {
  int status = -1;
  auto deadline = session.now() + limit;
  if (const auto endBy = session.exchangesEndBy()) deadline = std::min(deadline, *endBy);
  do {
    if (!session.fits(ecr::Tags::msgREQ_Ping)) break;
    // A link still down, or a library failing while it is, is what this wait is for.
    if (const auto r = session.cmd(ecr::Tags::msgREQ_Ping, {}); r && r->result == 0) {
      status = parseInt(r->response.TranStatus);
      if (status == kTranFinished) return kTranFinished;
    }
    session.sleep(kPollPause);
  } while (session.now() < deadline);
  return status;
}

CommandResult sale(LockedSession& session, const bj::object& request, const ecr::Members& status,
                   Reply reply) {
  const auto plan = planSale(request);
  if (!plan) return err(plan.error().message);
  Sale sale(session, request, *plan, std::move(reply));
  auto sold = sale.run(status);
  // The library failing travels on as the request's error; a refusal is answered here.
  if (sold || sold.error().kind == CmdFailure::Kind::library) return sold;
  return sale.failed(sold.error());
}

}  // namespace dravok::kopru
