// Connection report, mode switch, cashier login, single-read cancel and open-receipt cancel.
#include "bridge-program/commands/commands.h"
#include "bridge-program/session/register_codes.h"

#include "bridge-program/commands/replies.h"
#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

namespace {

ecr::Members ecrMode(std::string_view mode) {
  ecr::Members m;
  m.EcrMode = std::string(mode);
  return m;
}

ecr::Members cancelTransaction() {
  ecr::Members m;
  m.ProcessType = "A7";
  m.CollectionId = "0";
  return m;
}

Reply connected(const ecr::Members& status, Reply reply, std::string_view prefix) {
  reply.message = std::string(prefix) + "Verifone yazarkasa bağlı: mali no " + status.FiscalId +
                  ", Z no " + status.ZNum + ", mod " + replyText(reply.fields, "ecr_mode") +
                  ", fiş: " + replyText(reply.fields, "tran_status") + ".";
  reply.outcome = Outcome::paid;
  return reply;
}

}  // namespace

bool receiptOpen(const ecr::Members& status) {
  const int t = parseInt(status.TranStatus);
  return t == kTranReceiptOpen || t == kTranPaymentPhase;
}

Reply release(LockedSession& session) {
  session.disconnect();
  return Reply{Outcome::paid,
               "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest."};
}

CommandResult connectionReport(LockedSession&, const bj::object&, const ecr::Members& status,
                               Reply reply) {
  return connected(status, std::move(reply), "");
}

CommandResult pairReport(LockedSession&, const bj::object&, const ecr::Members& status,
                         Reply reply) {
  return connected(status, std::move(reply), "Yeniden eşleşildi. ");
}

CommandResult admin(LockedSession& session, const bj::object&, const ecr::Members&, Reply reply) {
  if (auto changed = session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeAdminText),
                                  "Yönetici konumuna geçilemedi");
      !changed) {
    return changed.error();
  }
  return done(session, std::move(reply), "Cihaz yönetici (admin) konumuna alındı.");
}

CommandResult cashier(LockedSession& session, const bj::object& request, const ecr::Members&,
                      Reply reply) {
  if (CmdStatus login = cashierLogin(session, request); !login) return login.error();
  return done(session, std::move(reply), "Kasiyer girişi yapıldı; cihaz satış konumunda.");
}

CmdStatus cashierLogin(LockedSession& session, const bj::object& request) {
  // The password goes from the request into the library's record and nowhere else: no log
  // line, no reply and no state of ours holds it.
  ecr::Members login;
  login.CashierId = textOr(request, "cashier", "");
  login.CashierPwd = textOr(request, "cashier_pwd", "");
  if (login.CashierId.empty() || login.CashierPwd.empty()) {
    return CmdFailure{CmdFailure::Kind::refused, -1,
                      "Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı)."};
  }
  auto first = session.cmd(ecr::Tags::msgREQ_CashierLogin, login);
  if (!first) return first.error();
  if (codeOf(*first) != 0) {
    // Some registers take a cashier login only from admin mode.
    if (auto r = session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeAdminText),
                              "Yönetici konumuna geçilemedi");
        !r) {
      return r.error();
    }
    if (auto r = session.send(ecr::Tags::msgREQ_CashierLogin, login, "Kasiyer girişi yapılamadı");
        !r) {
      return r.error();
    }
  }
  if (auto r = session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeSaleText),
                            "Cihaz satış konumuna alınamadı");
      !r) {
    return r.error();
  }
  return {};
}

Result<bool, CmdFailure> tryCancel(LockedSession& session) {
  const auto r = session.cmd(ecr::Tags::msgREQ_DoTran, cancelTransaction());
  if (!r) return r.error();
  return r->result == 0 && parseInt(r->response.InternalErrNum) <= 0;
}

Result<ReceiptEnd, CmdFailure> cancelOpen(LockedSession& session) {
  const auto cancelled = tryCancel(session);
  if (!cancelled) return cancelled.error();
  if (*cancelled) return ReceiptEnd::cancelled;
  // The register would not cancel: close the receipt with nothing paid instead.
  ecr::Members zero;
  zero.PaymentType = "1";
  zero.Amount = "000000000000";
  if (auto paid = session.cmd(ecr::Tags::msgREQ_DoPayment, zero); !paid) return paid.error();
  if (auto closed = session.send(ecr::Tags::msgREQ_ReceiptEnd, {}, "Açık fiş kapatılamadı");
      !closed) {
    return closed.error();
  }
  return ReceiptEnd::closed;
}

CommandResult singleRead(LockedSession& session, const bj::object&, const ecr::Members& status,
                         Reply reply) {
  if (receiptOpen(status)) return err(kReceiptOpenMessage);
  if (auto sent =
          session.send(ecr::Tags::msgREQ_DoTran, cancelTransaction(), "Çift okuma kapatılamadı");
      !sent) {
    return sent.error();
  }
  return done(session, std::move(reply),
              "Çift okuma iptal komutu yazarkasaya gönderildi. Bir kartlı satışla deneyin.");
}

CommandResult cancel(LockedSession& session, const bj::object&, const ecr::Members& status,
                     Reply reply) {
  if (!receiptOpen(status)) return done(session, std::move(reply), "Cihazda açık fiş yok.");
  const auto ended = cancelOpen(session);
  if (!ended) return ended.error();
  session.noteReceiptEnded(status, *ended);
  return done(session, std::move(reply), "Açık fiş iptal edildi.");
}

}  // namespace dravok::kopru
