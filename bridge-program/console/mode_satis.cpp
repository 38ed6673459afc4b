// "satis": one real 2,00 TL cash sale of a fixed test item, as the register's other till
// software writes it.
#include "bridge-program/console/console_modes.h"

namespace dravok::kopru {

using M = ecr::Members;

namespace {
constexpr const char* kPrice = "000000000200";
}  // namespace

CmdStatus satis(Technician& t, const Reply& test) {
  using ecr::Tags;
  if (!inSaleMode(t, test)) {
    if (CmdStatus login = loginForSale(t, "K", "M"); !login) return login;
  }
  const auto open = t.acik();
  if (!open) return open.error();
  if (*open) {
    if (auto r = t.step("A0", "Açık fiş: 0 TL nakit", Tags::msgREQ_DoPayment, zeroCashPayment());
        !r) {
      return r.error();
    }
    if (auto r = t.step("A0b", "Açık fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) {
      return r.error();
    }
  }
  if (CmdStatus shown = sayDurum(t); !shown) return shown;
  if (!t.ask("\nGERÇEK satış: HAVYA 2,00 TL nakit fiş kesilecek. Devam?")) return {};

  if (auto r = t.step("1", "Fiş aç (belge tipi 00)", Tags::msgREQ_RcptBegin,
                      record({{&M::DocumentType, "00"}}));
      !r) {
    return r.error();
  }
  if (!t.lastOk()) {
    t.say("Fiş açılamadı.", Colour::Red);
    return {};
  }

  ecr::Members batch = record({{&M::BatchItemCnt, "1"}});
  ecr::BatchTranItem item;
  item.ProcessType = "A1";
  item.DepartId = "3";
  item.CollId = "0";
  item.Quantity = "1000";
  item.UnitPrice = kPrice;
  item.Barcode = "2000000000002";
  item.TaxRate = "0000";
  item.ItemName = "HAVYA";
  item.Amount = kPrice;
  batch.BatchTranItems.push_back(item);
  if (auto r = t.step("2", "Ürün: HAVYA 1 x 2,00 (işlem tipi A1, departman 3)",
                      Tags::msgREQ_BatchTran, batch);
      !r) {
    return r.error();
  }
  bool written = t.lastOk();
  if (!written) {
    if (auto r = t.step("2b", "Ürün (tek satır komutuyla)", Tags::msgREQ_DoTran,
                        record({{&M::Amount, kPrice},
                                {&M::ProcessType, "A1"},
                                {&M::CollectionId, "0"},
                                {&M::DepartmentId, "3"},
                                {&M::Quantity, "1000"},
                                {&M::UnitPrice, kPrice},
                                {&M::Barcode, "2000000000002"},
                                {&M::TaxRate, "0000"},
                                {&M::ItemName, "HAVYA"}}));
        !r) {
      return r.error();
    }
    written = t.lastOk();
  }

  if (auto r = t.step("3", "Fiş toplamı", Tags::msgREQ_GetReceiptTot, {}); !r) return r.error();
  if (auto r = t.step("4", "Nakit ödeme 2,00", Tags::msgREQ_DoPayment,
                      record({{&M::PaymentType, "1"},
                              {&M::Amount, written ? kPrice : "000000000000"},
                              {&M::CurrIndex, "0"}}));
      !r) {
    return r.error();
  }
  if (auto r = t.step("5", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
  if (CmdStatus shown = sayDurum(t); !shown) return shown;
  if (written) {
    t.say("\nSATIŞ TAMAM. Fişte HAVYA 2,00 TL ve NAKİT yazıyor mu, bakabilirseniz bildirin.",
          Colour::Green);
  } else {
    t.say("\nÜrün satırı yine reddedildi; fiş kapatıldı. Bu ekranı Talvoren'e iletin.",
          Colour::Yellow);
  }
  return {};
}

}  // namespace dravok::kopru
