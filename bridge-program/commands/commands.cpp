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

bj::object connected(const ecr::Members& status, bj::object reply, std::string_view prefix) {
  const std::string message = std::string(prefix) + "Verifone yazarkasa bağlı: mali no " +
                              status.FiscalId + ", Z no " + status.ZNum + ", mod " +
                              replyText(reply, "ecr_mode") +
                              ", fiş: " + replyText(reply, "tran_status") + ".";
  reply["status"] = "paid";
  reply["message"] = message;
  return reply;
}

}  // namespace

bool receiptOpen(const ecr::Members& status) {
  const int t = parseInt(status.TranStatus);
  return t == kTranReceiptOpen || t == kTranPaymentPhase;
}

bj::object release(LockedSession& session) {
  session.disconnect();
  bj::object reply;
  reply["status"] = "paid";
  reply["message"] = "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest.";
  return reply;
}

bj::object connectionReport(LockedSession&, const bj::object&, const ecr::Members& status,
                            bj::object reply) {
  return connected(status, std::move(reply), "");
}

bj::object pairReport(LockedSession&, const bj::object&, const ecr::Members& status,
                      bj::object reply) {
  return connected(status, std::move(reply), "Yeniden eşleşildi. ");
}

bj::object admin(LockedSession& session, const bj::object&, const ecr::Members&, bj::object reply) {
  session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeAdminText),
               "Yönetici konumuna geçilemedi");
  return done(session, std::move(reply), "Cihaz yönetici (admin) konumuna alındı.");
}

bj::object cashier(LockedSession& session, const bj::object& request, const ecr::Members&,
                   bj::object reply) {
  cashierLogin(session, request);
  return done(session, std::move(reply), "Kasiyer girişi yapıldı; cihaz satış konumunda.");
}

void cashierLogin(LockedSession& session, const bj::object& request) {
  // The password goes from the request into the library's record and nowhere else: no log
  // line, no reply and no state of ours holds it.
  ecr::Members login;
  login.CashierId = textOr(request, "cashier", "");
  login.CashierPwd = textOr(request, "cashier_pwd", "");
  if (login.CashierId.empty() || login.CashierPwd.empty()) {
    throw CmdException{"Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı).", -1, {}};
  }
  if (codeOf(session.cmd(ecr::Tags::msgREQ_CashierLogin, login)) != 0) {
    // Some registers take a cashier login only from admin mode.
    session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeAdminText),
                 "Yönetici konumuna geçilemedi");
    session.send(ecr::Tags::msgREQ_CashierLogin, login, "Kasiyer girişi yapılamadı");
  }
  session.send(ecr::Tags::msgREQ_ChangeEcrMode, ecrMode(kModeSaleText),
               "Cihaz satış konumuna alınamadı");
}

bool tryCancel(LockedSession& session) {
  const CmdResult r = session.cmd(ecr::Tags::msgREQ_DoTran, cancelTransaction());
  return r.result == 0 && parseInt(r.response.InternalErrNum) <= 0;
}

ReceiptEnd cancelOpen(LockedSession& session) {
  if (tryCancel(session)) return ReceiptEnd::cancelled;
  // The register would not cancel: close the receipt with nothing paid instead.
  ecr::Members zero;
  zero.PaymentType = "1";
  zero.Amount = "000000000000";
  session.cmd(ecr::Tags::msgREQ_DoPayment, zero);
  session.send(ecr::Tags::msgREQ_ReceiptEnd, {}, "Açık fiş kapatılamadı");
  return ReceiptEnd::closed;
}

bj::object singleRead(LockedSession& session, const bj::object&, const ecr::Members& status,
                      bj::object reply) {
  if (receiptOpen(status)) return err(kReceiptOpenMessage);
  session.send(ecr::Tags::msgREQ_DoTran, cancelTransaction(), "Çift okuma kapatılamadı");
  return done(session, std::move(reply),
              "Çift okuma iptal komutu yazarkasaya gönderildi. Bir kartlı satışla deneyin.");
}

bj::object cancel(LockedSession& session, const bj::object&, const ecr::Members& status,
                  bj::object reply) {
  if (!receiptOpen(status)) return done(session, std::move(reply), "Cihazda açık fiş yok.");
  session.noteReceiptEnded(status, cancelOpen(session));
  return done(session, std::move(reply), "Açık fiş iptal edildi.");
}

}  // namespace dravok::kopru
