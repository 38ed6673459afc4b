#include "bridge-program/sale/sale_plan.h"

#include "bridge-program/sale/item_text.h"
#include "bridge-program/sale/number_rule.h"
#include "bridge-program/sale/register_fields.h"
#include "bridge-program/session/request_text.h"

namespace dravok::kopru {

namespace {

constexpr std::size_t kFullNameChars = 60;
constexpr std::size_t kItemNameChars = 20;
const Decimal kKurus(Decimal::Integer(1), -2);

// One basket line as the request gives it.
struct BasketLine {
  std::string name;
  Decimal quantity;
  Decimal unitPrice;
  Decimal vatRate;
  std::string barcode;
};

BasketLine basketLine(const bj::object& line) {
  return {textOr(line, "name", "URUN"), numberOr(line, "quantity", 1),
          numberOr(line, "unit_price", 0), numberOr(line, "vat_rate", 20),
          textOr(line, "barcode", "")};
}

std::vector<BasketLine> basket(const bj::object& request, const Decimal& amount) {
  std::vector<BasketLine> lines;
  if (const bj::value* items = request.if_contains("items"); items && items->is_array()) {
    for (const bj::value& item : items->get_array()) {
      if (item.is_object()) lines.push_back(basketLine(item.get_object()));
    }
  }
  // A bare amount is sold as one line.
  if (lines.empty()) lines.push_back({"SATIS", 1, amount, 20, ""});
  return lines;
}

std::string department(const bj::object& request, const Decimal& vatRate) {
  const std::string rate = vatRate.round(0, Rounding::HalfEven).text();
  if (const bj::value* map = request.if_contains("departments"); map && map->is_object()) {
    if (auto dept = findText(map->get_object(), rate); dept && !dept->empty()) return *dept;
  }
  return textOr(request, "default_dept", "3");
}

// Only 8 to 13 decimal digits make a barcode; separators between them do not count.
std::string barcodeDigits(std::string_view barcode) {
  std::string digits;
  for (char c : barcode) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

Result<RegisterLine> registerLine(const bj::object& request, const BasketLine& in, int number) {
  RegisterLine out;
  out.number = number;
  const Decimal quantity = in.quantity.sign() > 0 ? in.quantity : Decimal(1);
  out.total = (quantity * in.unitPrice).round(2, Rounding::HalfAwayFromZero);
  out.fullName = upperTurkish(ascii(in.name, kFullNameChars));

  const auto unitPrice = bcd12(in.unitPrice);
  const auto total = bcd12(out.total);
  if (!unitPrice || !total) {
    if (in.unitPrice.sign() < 0) return Error{"Ürün fiyatı eksi olamaz (" + out.fullName + ")."};
    return Error{"Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (" + out.fullName +
                 ")."};
  }

  std::string barcode = barcodeDigits(in.barcode);
  if (barcode.size() < 8 || barcode.size() > 13) barcode = innerCode(number);

  auto& item = out.item;
  item.ProcessType = "A1";
  item.DepartId = department(request, in.vatRate);
  item.CollId = "0";
  item.Quantity = quantityField(quantity);
  item.UnitPrice = *unitPrice;
  item.Barcode = std::move(barcode);
  item.TaxRate = "0000";
  item.Amount = *total;
  item.ItemName = ascii(out.fullName, kItemNameChars);
  return out;
}

}  // namespace

bool differ(const Decimal& a, const Decimal& b) {
  return (a - b).abs() >= kKurus;
}

Result<SalePlan> planSale(const bj::object& request) {
  const Decimal amount = numberOr(request, "amount", 0);
  if (amount.sign() <= 0) return Error{"Tutar geçersiz."};

  SalePlan plan;
  plan.card = textOr(request, "method", "card") == "card";
  plan.paymentType = plan.card ? "2" : "1";
  Decimal total;
  int number = 0;
  for (const BasketLine& line : basket(request, amount)) {
    auto made = registerLine(request, line, ++number);
    if (!made) return made.error();
    total += made->total;
    plan.lines.push_back(std::move(*made));
  }
  // The register takes exactly what its receipt adds up to, to the kuruş: a payment off by a
  // kuruş either way is refused or leaves the receipt open. The amount only has to be positive.
  plan.payment = total;
  auto payment = bcd12(plan.payment);
  if (!payment) return Error{"Tutar yazarkasanın 12 hanesine sığmıyor (en çok 9999999999,99 TL)."};
  plan.paymentAmount = std::move(*payment);
  return plan;
}

}  // namespace dravok::kopru
