// "izle": a watched sequence that stops after each command, so that the technician can see what
// the register printed at which step.
#include "bridge-program/console/console_modes.h"

namespace dravok::kopru {

using M = ecr::Members;

void izle(Technician& t, const bj::object&) {
  using ecr::Tags;
  const auto durum = [&] { t.say("Durum: " + t.durum(), Colour::Cyan); };
  const auto pause = [&](std::string_view what) {
    durum();
    t.bekle(what);
  };

  durum();
  if (t.acik()) {
    t.step("A0", "0 TL nakit (açık fişi kapatmak için)", Tags::msgREQ_DoPayment, zeroCashPayment());
    t.step("A0b", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {});
    durum();
  }
  t.bekle("bağlantı ve eşleşme yapıldı");

  t.step("A1", "Fiş aç (belge tipi 1)", Tags::msgREQ_RcptBegin, record({{&M::DocumentType, "1"}}));
  pause("belge tipi 1 ile fiş açıldı");
  t.step("A2", "KDV oranlarını oku", Tags::msgREQ_GetVatRates, {});
  pause("KDV oranları okundu");
  t.step("A3", "Departman listesini oku", Tags::msgREQ_GetDepList, {});
  pause("departman listesi okundu");

  const ecr::Members line = record({{&M::Amount, "000000000100"},
                                    {&M::DepartmentId, "1"},
                                    {&M::Quantity, "1000"},
                                    {&M::UnitPrice, "000000000100"},
                                    {&M::TaxRate, "20"},
                                    {&M::ItemName, "DENEME"}});
  t.step("A4", "Ürün satırı (dep 1, DENEME, 1,00, miktar 1000, birim fiyat, kdv 20)",
         Tags::msgREQ_DoTran, line);
  ecr::Members coded = line;
  coded.Barcode = "8690000000001";
  coded.UnitCode = "01";
  coded.ProcessType = "1";
  t.step("A4b", "Ürün satırı + barkod + birim 01 + işlem tipi 1", Tags::msgREQ_DoTran, coded);
  coded.ProcessType.clear();
  t.step("A4c", "Ürün satırı + barkod + birim 01 (işlem tipisiz)", Tags::msgREQ_DoTran, coded);
  t.step("A4t", "Fiş toplamı", Tags::msgREQ_GetReceiptTot, {});
  pause("ürün satırı denendi");

  if (t.acik()) {
    t.step("A5", "0 TL nakit", Tags::msgREQ_DoPayment, zeroCashPayment());
    t.step("A6", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {});
  }
  durum();
  t.say("\nBitti. Hangi adımda kâğıt çıktığını ve kâğıtta ne yazdığını Talvoren'e iletin.",
        Colour::Cyan);
}

}  // namespace dravok::kopru
