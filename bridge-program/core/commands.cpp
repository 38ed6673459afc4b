// Connection report, mode switch, cashier login, single-read cancel and open-receipt cancel.
#include "bridge-program/core/commands.h"

#include "bridge-program/core/parse_int.h"
#include "bridge-program/core/request_text.h"

namespace kopru {

namespace {

pos::Members EcrMode(std::string mode) {
  pos::Members m;
  m.EcrMode = std::move(mode);
  return m;
}

pos::Members CancelTransaction() {
  pos::Members m;
  m.ProcessType = "A7";
  m.CollectionId = "0";
  return m;
}

std::string ReplyText(const bj::object& reply, std::string_view key) {
  const auto* v = reply.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bj::object Connected(const pos::Members& status, bj::object reply, std::string_view prefix) {
  const std::string message = std::string(prefix) + "Verifone yazarkasa bağlı: mali no " +
                              status.FiscalId + ", Z no " + status.ZNum + ", mod " +
                              ReplyText(reply, "ecr_mode") +
                              ", fiş: " + ReplyText(reply, "tran_status") + ".";
  reply["status"] = "paid";
  reply["message"] = message;
  return reply;
}

}  // namespace

bool ReceiptOpen(const pos::Members& status) {
  const int t = ParseInt(status.TranStatus);
  return t == 3 || t == 4;
}

bj::object Release(PosKopru& k) {
  k.Disconnect();
  bj::object reply;
  reply["status"] = "paid";
  reply["message"] = "Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest.";
  return reply;
}

bj::object ConnectionReport(PosKopru&, const bj::object&, const pos::Members& status,
                            bj::object reply) {
  return Connected(status, std::move(reply), "");
}

bj::object PairReport(PosKopru&, const bj::object&, const pos::Members& status, bj::object reply) {
  return Connected(status, std::move(reply), "Yeniden eşleşildi. ");
}

bj::object Admin(PosKopru& k, const bj::object&, const pos::Members&, bj::object reply) {
  k.Send(pos::Tags::msgREQ_ChangeEcrMode, EcrMode("3"), "Yönetici konumuna geçilemedi");
  return k.Done(std::move(reply), "Cihaz yönetici (admin) konumuna alındı.");
}

bj::object Cashier(PosKopru& k, const bj::object& request, const pos::Members&, bj::object reply) {
  CashierLogin(k, request);
  return k.Done(std::move(reply), "Kasiyer girişi yapıldı; cihaz satış konumunda.");
}

void CashierLogin(PosKopru& k, const bj::object& request) {
  // The password goes from the request into the library's record and nowhere else: no log
  // line, no reply and no state of ours holds it.
  pos::Members login;
  login.CashierId = TextOr(request, "cashier", "");
  login.CashierPwd = TextOr(request, "cashier_pwd", "");
  if (login.CashierId.empty() || login.CashierPwd.empty()) {
    throw CmdException{"Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı).", -1, {}};
  }
  if (PosKopru::CodeOf(k.Cmd(pos::Tags::msgREQ_CashierLogin, login)) != 0) {
    // Some registers take a cashier login only from admin mode.
    k.Send(pos::Tags::msgREQ_ChangeEcrMode, EcrMode("3"), "Yönetici konumuna geçilemedi");
    k.Send(pos::Tags::msgREQ_CashierLogin, login, "Kasiyer girişi yapılamadı");
  }
  k.Send(pos::Tags::msgREQ_ChangeEcrMode, EcrMode("2"), "Cihaz satış konumuna alınamadı");
}

void CancelOpen(PosKopru& k) {
  const CmdResult r = k.Cmd(pos::Tags::msgREQ_DoTran, CancelTransaction());
  if (r.result == 0 && ParseInt(r.response.InternalErrNum) <= 0) return;
  // The register would not cancel: close the receipt with nothing paid instead.
  pos::Members zero;
  zero.PaymentType = "1";
  zero.Amount = "000000000000";
  k.Cmd(pos::Tags::msgREQ_DoPayment, zero);
  k.Send(pos::Tags::msgREQ_ReceiptEnd, {}, "Açık fiş kapatılamadı");
}

bj::object SingleRead(PosKopru& k, const bj::object&, const pos::Members& status,
                      bj::object reply) {
  if (ReceiptOpen(status)) return PosKopru::Err(kReceiptOpenMessage);
  k.Send(pos::Tags::msgREQ_DoTran, CancelTransaction(), "Çift okuma kapatılamadı");
  return k.Done(std::move(reply),
                "Çift okuma iptal komutu yazarkasaya gönderildi. Bir kartlı satışla deneyin.");
}

bj::object Cancel(PosKopru& k, const bj::object&, const pos::Members& status, bj::object reply) {
  if (!ReceiptOpen(status)) return k.Done(std::move(reply), "Cihazda açık fiş yok.");
  CancelOpen(k);
  return k.Done(std::move(reply), "Açık fiş iptal edildi.");
}

}  // namespace kopru
