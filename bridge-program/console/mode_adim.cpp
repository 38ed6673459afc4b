// "adim": opens a real receipt and searches for the single-line field combination the register
// accepts, then pays and closes it; the screen is the report the technician sends on.
#include <chrono>
#include <optional>

#include "bridge-program/commands/commands.h"
#include "bridge-program/commands/replies.h"
#include "bridge-program/console/console_modes.h"
#include "bridge-program/console/line_probe.h"
#include "bridge-program/session/parse_int.h"
#include "bridge-program/session/register_codes.h"

namespace dravok::kopru {

using M = ecr::Members;

namespace {

using ecr::Tags;
using namespace std::chrono_literals;

// A register that is still printing the last receipt refuses a new one for a few seconds.
constexpr auto kBusyWait = 4s;
constexpr int kReceiptAttempts = 4;
constexpr auto kBetweenVariants = 200ms;

// Closes a receipt left open; false when it stays open.
Result<bool, CmdFailure> closeOpenReceipt(Technician& t) {
  t.say("\nCihazda açık fiş var; otomatik iptal ediliyor.", Colour::Yellow);
  if (auto r = t.step("İ1", "Açık fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) {
    return r.error();
  }
  if (!t.lastOk()) {
    if (auto r = t.step("İ2a", "0 TL nakit", Tags::msgREQ_DoPayment, zeroCashPayment()); !r) {
      return r.error();
    }
    if (auto r = t.step("İ2", "Açık fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) {
      return r.error();
    }
  }
  LockedSession& session = t.session();
  const auto r = session.cmd(Tags::msgREQ_Ping, {});
  if (!r) return r.error();
  const ecr::Members& status = r->response;
  t.say("Fiş durumu: " + session.tranStatusExplain(parseInt(status.TranStatus)), Colour::Cyan);
  if (receiptOpen(status)) {
    t.say("Fiş kapatılamadı; bu ekranı Talvoren'e iletin.", Colour::Yellow);
    return false;
  }
  return true;
}

Result<bool, CmdFailure> beginReceipt(Technician& t) {
  if (auto r = t.step("4", "Fiş başlat (belge tipi 0)", Tags::msgREQ_RcptBegin,
                      record({{&M::DocumentType, "0"}}));
      !r) {
    return r.error();
  }
  for (int attempt = 2; !t.lastOk() && attempt <= kReceiptAttempts; ++attempt) {
    t.say("Cihaz meşgul olabilir (fiş basıyor); 4 sn bekleyip yeniden deneniyor…", Colour::Yellow);
    t.session().sleep(kBusyWait);
    if (auto r = t.step("4-" + std::to_string(attempt), "Fiş başlat (belge tipi 0, tekrar)",
                        Tags::msgREQ_RcptBegin, record({{&M::DocumentType, "0"}}));
        !r) {
      return r.error();
    }
  }
  if (!t.lastOk()) {
    t.say("Fiş açılamadı; deneme durdu. Bu ekranı Talvoren'e iletin.", Colour::Yellow);
  }
  return t.lastOk();
}

CmdStatus readRegisterTables(Technician& t) {
  if (auto r = t.step("Q1", "KDV oranlarını oku", Tags::msgREQ_GetVatRates, {}); !r) {
    return r.error();
  }
  const auto departments = t.step("Q2", "Departman listesini oku", Tags::msgREQ_GetDepList, {});
  if (!departments) return departments.error();
  for (const ecr::DepartmentItem& d : departments->DepartmentList) {
    t.say("    DEP " + d.Index + " ad=" + d.Name + " kdvGrup=" + d.TaxGroup +
              " fiyat=" + d.UnitPrice + " birim=" + d.Unit + " prog=" + d.Programmed,
          Colour::Grey);
  }
  return {};
}

// Tries the variants in order; the first accepted one, or nothing.
Result<std::optional<std::size_t>, CmdFailure> probeLines(Technician& t) {
  LockedSession& session = t.session();
  const auto& variants = lineProbeVariants();
  t.say("\nBelge tipi 0 fişte satır deneniyor (" + std::to_string(variants.size()) + ")...",
        Colour::Cyan);
  ProbeSummary summary;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const auto r = session.cmd(Tags::msgREQ_DoTran, variantRequest(variants[i]));
    if (!r) return r.error();
    const std::string label = probeLabel(*r);
    // Code 5 answers most variants and says nothing new: it stays in the summary only.
    if (label != "5") {
      std::string line = "  [" + std::to_string(number) + "] " + variantText(variants[i]) + " -> ";
      Colour colour = Colour::Yellow;
      if (label == "OK") {
        line += "BAŞARILI";
        colour = Colour::Green;
      } else {
        const int internal = parseInt(r->response.InternalErrNum);
        line += label + " " + session.errorExplain(internal > 0 ? internal : r->result);
        if (label == "2") colour = Colour::Grey;
      }
      t.say(line, colour);
    }
    summary.record(label, number);
    if (label == "OK") {
      t.writeFields(r->response);
      found = i;
      break;
    }
    if (i + 1 < variants.size()) session.sleep(kBetweenVariants);
  }
  t.say("\nÖZET:", Colour::Cyan);
  for (const std::string& line : summary.lines()) t.say(line, Colour::Grey);
  return found;
}

CmdStatus payAndClose(Technician& t, std::size_t variant) {
  t.say(">>> ÇALIŞAN İŞLEM TİPİ: " + variantText(lineProbeVariants()[variant]), Colour::Green);
  if (auto r = t.step("6-T", "Fiş toplamı", Tags::msgREQ_GetReceiptTot, {}); !r) return r.error();
  for (const char* type : {"1", "0"}) {
    if (auto r = t.step(std::string("6-") + type,
                        std::string("Nakit ödeme 1,00 TL (ödeme tipi ") + type + ")",
                        Tags::msgREQ_DoPayment,
                        record({{&M::PaymentType, type}, {&M::Amount, "000000000100"}}));
        !r) {
      return r.error();
    }
    if (t.lastOk()) {
      t.say(std::string("Ödeme tipi ") + type +
                " kabul edildi. Fişte ödeme şekli ne yazıyor (NAKİT mi)?",
            Colour::Green);
      break;
    }
  }
  if (auto r = t.step("7", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
  t.say(
      "\nBitti. Bu ekranın tamamını ve fişte yazanları (ödeme NAKİT mi) Talvoren'e iletin. "
      "Cihazda açık fiş kaldıysa cihazdan iptal edin.",
      Colour::Cyan);
  return {};
}

CmdStatus closeEmptyReceipt(Technician& t) {
  if (auto r = t.step("İ3a", "Boş fişi kapatmak için 0 TL nakit", Tags::msgREQ_DoPayment,
                      zeroCashPayment());
      !r) {
    return r.error();
  }
  if (auto r = t.step("İ3", "Boş fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
  t.say(
      "Ürün satırı yazılamadı; boş fiş iptal edildi. Bu ekranın TAMAMINI Talvoren'e iletin "
      "(özellikle Q1/Q2 satırları).",
      Colour::Yellow);
  return {};
}

}  // namespace

CmdStatus adim(Technician& t, const Reply& test) {
  if (inSaleMode(t, test)) {
    t.say("Cihaz zaten satış konumunda.", Colour::Green);
  } else if (CmdStatus login = loginForSale(t, "2", "3"); !login) {
    return login;
  }
  if (replyText(test.fields, "tran_status") == t.session().tranStatusExplain(kTranReceiptOpen)) {
    const auto closed = closeOpenReceipt(t);
    if (!closed) return closed.error();
    if (!*closed) return {};
  }
  if (!t.ask("\nŞimdi 1,00 TL'lik GERÇEK nakit satış fişi denenecek. Devam edilsin mi?")) return {};
  const auto begun = beginReceipt(t);
  if (!begun) return begun.error();
  if (!*begun) return {};
  if (CmdStatus read = readRegisterTables(t); !read) return read;
  const auto found = probeLines(t);
  if (!found) return found.error();
  if (*found) return payAndClose(t, **found);
  return closeEmptyReceipt(t);
}

}  // namespace dravok::kopru
