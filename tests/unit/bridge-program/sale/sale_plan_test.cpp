// The sale worked out before the register is touched: lines, departments, barcodes, names,
// the amount paid, and the refusals.
#include "bridge-program/sale/sale_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/unit/bridge-program/service/request_body.h"

namespace dravok::kopru {
namespace {

using Fields = std::map<std::string, std::string>;

// Every field of a register line by name, empty ones too.
Fields fieldsOf(const ecr::BatchTranItem& item) {
  Fields out;
  for (const auto& f : ecr::batchItemFields()) out[std::string(f.name)] = item.*(f.member);
  return out;
}

// A register line's fields: those given, and the ones every line carries.
Fields lineFields(std::string name, std::string quantity, std::string unitPrice, std::string amount,
                  std::string dept, std::string barcode) {
  return {{"ProcessType", "A1"},  {"DepartId", dept},       {"CollId", "0"},
          {"Quantity", quantity}, {"UnitPrice", unitPrice}, {"Barcode", barcode},
          {"Rate", ""},           {"TaxRate", "0000"},      {"UnitCode", ""},
          {"ItemName", name},     {"Amount", amount},       {"TranId", ""},
          {"FreeText", ""}};
}

SalePlan plan(const std::string& json) {
  auto p = planSale(requestBody(json));
  EXPECT_TRUE(p.ok()) << json << ": " << (p.ok() ? "" : p.error().message);
  return p.ok() ? std::move(*p) : SalePlan{};
}

// The single line of a one-item sale, for `item` written as JSON.
ecr::BatchTranItem lineOf(const std::string& item, const std::string& extra = "") {
  const SalePlan p = plan(R"({"amount":1,"items":[)" + item + "]" + extra + "}");
  EXPECT_EQ(1u, p.lines.size()) << item;
  return p.lines.empty() ? ecr::BatchTranItem{} : p.lines[0].item;
}

TEST(SalePlan, FillsTheRegisterLine) {
  const SalePlan p =
      plan(R"({"amount":25,"items":[{"name":" ayşe içli \r\n","quantity":2,"unit_price":"12,50",)"
           R"("vat_rate":8,"barcode":"8690000000012"}],"departments":{"8":"2"}})");
  ASSERT_EQ(1u, p.lines.size());
  EXPECT_EQ(lineFields("AYŞE İÇLİ", "2000", "000000001250", "000000002500", "2", "8690000000012"),
            fieldsOf(p.lines[0].item));
  EXPECT_EQ("AYŞE İÇLİ", p.lines[0].fullName);
  EXPECT_EQ(Decimal(25), p.lines[0].total);
  EXPECT_EQ(1, p.lines[0].number);
}

TEST(SalePlan, QuantitiesPricesAndTotals) {
  const struct {
    const char* item;
    const char* quantity;
    const char* unitPrice;
    const char* amount;
  } cases[] = {
      {R"({"quantity":0.3333,"unit_price":3})", "333", "000000000300", "000000000100"},
      {R"({"unit_price":0.125})", "1000", "000000000013", "000000000013"},
      {R"({"quantity":3,"unit_price":0.1})", "3000", "000000000010", "000000000030"},
      {R"({"quantity":"1,5","unit_price":"0,99"})", "1500", "000000000099", "000000000149"},
      {R"({"quantity":0.333,"unit_price":0.015})", "333", "000000000002", "000000000000"},
      {R"({"quantity":0,"unit_price":2})", "1000", "000000000200", "000000000200"},
      {R"({"quantity":-4,"unit_price":2})", "1000", "000000000200", "000000000200"},
      {R"({"quantity":"iki","unit_price":2})", "1000", "000000000200", "000000000200"},
      {R"({"quantity":null,"unit_price":2})", "1000", "000000000200", "000000000200"},
      {R"({"name":"x"})", "1000", "000000000000", "000000000000"},
      {R"({"quantity":2,"unit_price":"abc"})", "2000", "000000000000", "000000000000"},
  };
  for (const auto& c : cases) {
    const auto item = lineOf(c.item);
    EXPECT_EQ(c.quantity, item.Quantity) << c.item;
    EXPECT_EQ(c.unitPrice, item.UnitPrice) << c.item;
    EXPECT_EQ(c.amount, item.Amount) << c.item;
  }
  // 0.1 × 3 is exactly 0.30, not a binary neighbour of it.
  EXPECT_EQ(Decimal::parse("0.3").value(),
            plan(R"({"amount":1,"items":[{"quantity":3,"unit_price":0.1}]})").lines[0].total);
}

TEST(SalePlan, DepartmentFollowsTheRoundedVatRate) {
  const std::string departments =
      R"(,"departments":{"20":"1","10":"2","8":"4","0":"","1":null},"default_dept":"7")";
  const struct {
    const char* item;
    const char* dept;
  } cases[] = {
      {R"({})", "1"},  // default rate 20
      {R"({"vat_rate":10})", "2"},
      {R"({"vat_rate":"10,0"})", "2"},
      {R"({"vat_rate":8.5})", "4"},  // halves to even
      {R"({"vat_rate":9.5})", "2"},
      {R"({"vat_rate":19.6})", "1"},
      {R"({"vat_rate":18})", "7"},     // not mapped
      {R"({"vat_rate":0})", "7"},      // mapped to empty
      {R"({"vat_rate":1})", "7"},      // mapped to null
      {R"({"vat_rate":"yok"})", "7"},  // unreadable: 0
  };
  for (const auto& c : cases) EXPECT_EQ(c.dept, lineOf(c.item, departments).DepartId) << c.item;
  EXPECT_EQ("3", lineOf(R"({"vat_rate":18})").DepartId) << "default department";
  EXPECT_EQ("5", lineOf("{}", R"(,"departments":{"20":5})").DepartId) << "a number as text";
  EXPECT_EQ("3", lineOf("{}", R"(,"departments":[1,2])").DepartId);
}

TEST(SalePlan, BarcodeOfEightToThirteenDigitsElseTheInternalCode) {
  const struct {
    const char* barcode;
    const char* want;
  } cases[] = {
      {R"("869-0000 000012")", "8690000000012"},
      {R"("86900000")", "86900000"},
      {R"(8690000000012)", "8690000000012"},
      {R"("123")", "200000000001"},
      {R"("8690000000012 5")", "200000000001"},  // 14 digits
      {R"("1234567")", "200000000001"},
      {R"("")", "200000000001"},
      {R"(null)", "200000000001"},
      {R"("٨٦٩٠٠٠٠٠٠٠٠١٢")", "200000000001"},  // only ASCII digits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, lineOf(std::string(R"({"barcode":)") + c.barcode + "}").Barcode) << c.barcode;
  }
}

TEST(SalePlan, NamesAreCleanedUpperCasedAndCut) {
  const struct {
    const char* name;
    const char* full;
    const char* item;
  } cases[] = {
      {R"("ayşe içli")", "AYŞE İÇLİ", "AYŞE İÇLİ"},
      {R"("ılık süt 1 lt")", "ILIK SÜT 1 LT", "ILIK SÜT 1 LT"},
      {R"("çok uzun bir ürün adı ki yirmi harfi geçer")",
       "ÇOK UZUN BİR ÜRÜN ADI Kİ YİRMİ HARFİ GEÇER", "ÇOK UZUN BİR ÜRÜN AD"},
      {R"(null)", "URUN", "URUN"},
      {R"(12)", "12", "12"},
  };
  for (const auto& c : cases) {
    const SalePlan p = plan(std::string(R"({"amount":1,"items":[{"name":)") + c.name + "}]}");
    EXPECT_EQ(c.full, p.lines.at(0).fullName) << c.name;
    EXPECT_EQ(c.item, p.lines.at(0).item.ItemName) << c.name;
  }
  const std::string seventy(70, 'x');
  EXPECT_EQ(std::string(60, 'X'),
            plan(R"({"amount":1,"items":[{"name":")" + seventy + "\"}]}").lines.at(0).fullName);
}

TEST(SalePlan, NoItemsSellsTheAmountAsOneLine) {
  for (const char* items : {"", R"(,"items":[])", R"(,"items":[1,"x",null])", R"(,"items":{})"}) {
    const SalePlan p =
        plan(std::string(R"({"amount":"12,50","departments":{"20":"6"})") + items + "}");
    ASSERT_EQ(1u, p.lines.size()) << items;
    EXPECT_EQ(lineFields("SATIS", "1000", "000000001250", "000000001250", "6", "200000000001"),
              fieldsOf(p.lines[0].item))
        << items;
  }
  EXPECT_EQ("3", plan(R"({"amount":5})").lines.at(0).item.DepartId);
}

TEST(SalePlan, LinesAreNumberedAcrossTheSaleAndNonObjectsSkipped) {
  const SalePlan p =
      plan(R"({"amount":3,"items":[{"unit_price":1},7,{"unit_price":1},{"unit_price":1}]})");
  ASSERT_EQ(3u, p.lines.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, p.lines[i].number);
    EXPECT_EQ("20000000000" + std::to_string(i + 1), p.lines[i].item.Barcode);
  }
}

TEST(SalePlan, PaymentIsAlwaysTheReceiptTotalToTheKurus) {
  // Each line total is rounded on its own, so an amount that merely rounds near the lines' sum
  // may be a kuruş off the receipt; the register takes the receipt's total and nothing else.
  const struct {
    const char* body;
    const char* payment;
  } cases[] = {
      {R"({"amount":10.004,"items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":10.006,"items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":9.995,"items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":10.01,"items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":9.99,"items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":"10,004","items":[{"unit_price":10}]})", "000000001000"},
      {R"({"amount":25,"items":[{"unit_price":10}]})", "000000001000"},
      // 0,251 × 4 = 1,004 → 1,00 a line: the receipt is 2,00, not the amount's 2,01.
      {R"({"amount":2.008,"items":[{"quantity":4,"unit_price":0.251},)"
       R"({"quantity":4,"unit_price":0.251}]})",
       "000000000200"},
      // 0,2488 × 4 = 0,9952 → 1,00 a line: the receipt is 2,00, not the amount's 1,99.
      {R"({"amount":1.9904,"items":[{"quantity":4,"unit_price":0.2488},)"
       R"({"quantity":4,"unit_price":0.2488}]})",
       "000000000200"},
      {R"({"amount":12.5})", "000000001250"},
      {R"({"amount":12.345})", "000000001235"},
  };
  for (const auto& c : cases) {
    const SalePlan p = plan(c.body);
    EXPECT_EQ(c.payment, p.paymentAmount) << c.body;
    Decimal lines;
    for (const auto& line : p.lines) lines += line.total;
    EXPECT_EQ(lines, p.payment) << c.body;
  }
}

TEST(SalePlan, MethodCardPaysByCardAnythingElseInCash) {
  const struct {
    const char* method;
    bool card;
    const char* type;
  } cases[] = {
      {"", true, "2"},
      {R"(,"method":"card")", true, "2"},
      {R"(,"method":null)", true, "2"},
      {R"(,"method":"cash")", false, "1"},
      {R"(,"method":"Card")", false, "1"},
      {R"(,"method":"nakit")", false, "1"},
  };
  for (const auto& c : cases) {
    const SalePlan p = plan(std::string(R"({"amount":1)") + c.method + "}");
    EXPECT_EQ(c.card, p.card) << c.method;
    EXPECT_EQ(c.type, p.paymentType) << c.method;
  }
}

TEST(SalePlan, Refusals) {
  const struct {
    const char* request;
    const char* message;
  } cases[] = {
      {R"({})", "Tutar geçersiz."},
      {R"({"amount":0})", "Tutar geçersiz."},
      {R"({"amount":-5})", "Tutar geçersiz."},
      {R"({"amount":"abc"})", "Tutar geçersiz."},
      {R"({"amount":null})", "Tutar geçersiz."},
      {R"({"amount":"0,00"})", "Tutar geçersiz."},
      {R"({"amount":10000000000})",
       "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SATIS)."},
      {R"({"amount":1e400})", "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SATIS)."},
      {R"({"amount":1,"items":[{"name":"su","quantity":2,"unit_price":5000000000}]})",
       "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SU)."},
      {R"({"amount":1,"items":[{"name":"su","unit_price":"1e20"}]})",
       "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SU)."},
      {R"({"amount":1,"items":[{"name":"iade","unit_price":-2}]})",
       "Ürün fiyatı eksi olamaz (İADE)."},
      {R"({"amount":1,"items":[{"unit_price":6000000000},{"unit_price":6000000000}]})",
       "Tutar yazarkasanın 12 hanesine sığmıyor (en çok 9999999999,99 TL)."},
  };
  for (const auto& c : cases) {
    const auto p = planSale(requestBody(c.request));
    ASSERT_FALSE(p.ok()) << c.request;
    EXPECT_EQ(c.message, p.error().message) << c.request;
  }
}

}  // namespace
}  // namespace dravok::kopru
