// "izle": a watched sequence that stops after each command, so that the technician can see what
// the register printed at which step.
#include "bridge-program/console/console_modes.h"

namespace dravok::kopru {

using M = ecr::Members;

CmdStatus izle(Technician& t, const Reply&) {
  using ecr::Tags;
  const auto pause = [&](std::string_view what) -> CmdStatus {
    if (CmdStatus shown = sayDurum(t); !shown) return shown;
    t.bekle(what);
    return {};
  };

  if (CmdStatus shown = sayDurum(t); !shown) return shown;
  const auto open = t.acik();
  if (!open) return open.error();
  if (*open) {
    if (auto r = t.step("A0", "0 TL nakit (açık fişi kapatmak için)", Tags::msgREQ_DoPayment,
                        zeroCashPayment());
        !r) {
      return r.error();
    }
    if (auto r = t.step("A0b", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
    if (CmdStatus shown = sayDurum(t); !shown) return shown;
  }
  t.bekle("bağlantı ve eşleşme yapıldı");

  const ecr::Members line = record({{&M::Amount, "000000000100"},
                                    {&M::DepartmentId, "1"},
                                    {&M::Quantity, "1000"},
                                    {&M::UnitPrice, "000000000100"},
                                    {&M::TaxRate, "20"},
                                    {&M::ItemName, "DENEME"}});
  ecr::Members coded = line;
  coded.Barcode = "8690000000001";
  coded.UnitCode = "01";
  coded.ProcessType = "1";
  ecr::Members codedWithoutType = coded;
  codedWithoutType.ProcessType.clear();

  // Each step, and what the technician is asked to look for after it (nothing: go on at once).
  const struct {
    const char* number;
    const char* title;
    Tags tag;
    ecr::Members request;
    const char* pauseFor;
  } steps[] = {
      {"A1", "Fiş aç (belge tipi 1)", Tags::msgREQ_RcptBegin, record({{&M::DocumentType, "1"}}),
       "belge tipi 1 ile fiş açıldı"},
      {"A2", "KDV oranlarını oku", Tags::msgREQ_GetVatRates, {}, "KDV oranları okundu"},
      {"A3", "Departman listesini oku", Tags::msgREQ_GetDepList, {}, "departman listesi okundu"},
      {"A4", "Ürün satırı (dep 1, DENEME, 1,00, miktar 1000, birim fiyat, kdv 20)",
       Tags::msgREQ_DoTran, line, nullptr},
      {"A4b", "Ürün satırı + barkod + birim 01 + işlem tipi 1", Tags::msgREQ_DoTran, coded,
       nullptr},
      {"A4c", "Ürün satırı + barkod + birim 01 (işlem tipisiz)", Tags::msgREQ_DoTran,
       codedWithoutType, nullptr},
      {"A4t", "Fiş toplamı", Tags::msgREQ_GetReceiptTot, {}, "ürün satırı denendi"},
  };
  for (const auto& s : steps) {
    if (auto done = t.step(s.number, s.title, s.tag, s.request); !done) return done.error();
    if (s.pauseFor == nullptr) continue;
    if (CmdStatus paused = pause(s.pauseFor); !paused) return paused;
  }

  const auto stillOpen = t.acik();
  if (!stillOpen) return stillOpen.error();
  if (*stillOpen) {
    if (auto r = t.step("A5", "0 TL nakit", Tags::msgREQ_DoPayment, zeroCashPayment()); !r) {
      return r.error();
    }
    if (auto r = t.step("A6", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
  }
  if (CmdStatus shown = sayDurum(t); !shown) return shown;
  t.say("\nBitti. Hangi adımda kâğıt çıktığını ve kâğıtta ne yazdığını Talvoren'e iletin.",
        Colour::Cyan);
  return {};
}

}  // namespace dravok::kopru
