// The sale against the scripted library: every exchange in order, every row of its failure
// handling, and what the reply says.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge-program/sale/register_fields.h"
#include "bridge-program/service/serve.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

using ecr::Tags;
using namespace std::chrono_literals;

// The same text stands inside the JSON of kCashier, and the two must stay equal: kLogin expects
// this value to reach the register, and TearDown searches the log for it. If just one of them
// changed, the login exchanges would stop matching the request.
constexpr char kPassword[] = "gizli-4321";
const std::string kCashier = R"(,"cashier":"01","cashier_pwd":"gizli-4321")";
// What the register is sent when the sale has to log the cashier in. In these tests a login is
// followed by the change to EcrMode 2, so the two exchanges are queued as a pair.
const Fields kLogin = {{"CashierId", "01"}, {"CashierPwd", kPassword}};
const Fields kOpen = {{"DocumentType", "00"}};
// The first way to get rid of an open receipt. When the register refuses it, the sale goes on to
// kZeroCash and then a ReceiptEnd.
const Fields kCancel = {{"ProcessType", "A7"}, {"CollectionId", "0"}};
// A cash payment of nothing, sent after a refused cancel so that the receipt can be closed without
// money on it. It has no CurrIndex, which is why it isn't built with pay().
const Fields kZeroCash = {{"PaymentType", "1"}, {"Amount", "000000000000"}};
// One line of 10 lira: the basket of the tests that are about something else.
const std::string kTen = R"(,"amount":10,"items":[{"name":"ekmek","unit_price":10}])";

// Type "2" is card and "1" is cash. The amount is in kuruş, padded to twelve digits: 10 lira is
// 1000 kuruş and goes out as "000000001000".
Fields pay(std::string type, std::string amount) {
  return {{"PaymentType", std::move(type)}, {"Amount", std::move(amount)}, {"CurrIndex", "0"}};
}

// The expected reply to a question the terminal asks during the payment. Its amount is that of the
// payment in progress, in the same twelve-digit form.
Fields answer(std::string amount) {
  return {{"InternalErrNum", "0000"},
          {"InstallmentCnt", "1"},
          {"Amount", std::move(amount)},
          {"TranAction", "0"}};
}

// The receipt and Z numbers feed both the success message and the reply. Passing an empty string
// makes the register leave one out, which is how the fallbacks to other sources are tested.
ecr::Members opened(std::string receipt = "0007", std::string z = "0043") {
  return members(Tags::msgRSP_RcptBegin,
                 {{"ReceiptNum", std::move(receipt)}, {"ZNum", std::move(z)}, {"TranStatus", "3"}});
}

// The authorisation code appears in the reply only if this response arrived. Paths that learn of
// the payment from a later ping expect no auth_code.
ecr::Members cardPaid() {
  return members(Tags::msgRSP_DoPayment,
                 {{"AuthCode", "654321"}, {"CardNum", "454360******1234"}, {"TranStatus", "4"}});
}

// Scripted as the response to a payment or to an answer, so the terminal's question arrives where
// a result would. The card prefix shows up in the log line for the question.
ecr::Members question() {
  return members(Tags::msgREQ_InfoInquiry, {{"InternalErrNum", "0000"}, {"CardPrefix", "454360"}});
}

ecr::Members closedAs(std::string receipt) {
  return members(Tags::msgRSP_ReceiptEnd, {{"ReceiptNum", std::move(receipt)}});
}

// Scripted in answer to the receipt total query. The amount is free text so that a value that
// isn't a number can be fed in as well.
ecr::Members runningTotal(std::string kurus) {
  return members(Tags{0}, {{"Amount", std::move(kurus)}});
}

// Stands for a ping answer in mode "2" whose receipt status is the argument. In these tests "1"
// means no receipt is open, "3" an open one still unpaid, and "4" one in its payment phase. The
// call is qualified because the parameter hides the function of the same name.
ecr::Members tran(std::string status) {
  return testing::status("2", std::move(status));
}

// One register line as the test expects it.
struct Item {
  // Quantities are in thousandths, so the default "1000" is one piece, two pieces are "2000" and
  // 0.3333 becomes "333". Department "3" is what these tests expect when the request maps no
  // department for the line's tax rate.
  Item(std::string name, std::string unitPrice, std::string amount = "",
       std::string quantity = "1000", std::string dept = "3", std::string barcode = "")
      : name(std::move(name)),
        unitPrice(std::move(unitPrice)),
        amount(std::move(amount)),
        quantity(std::move(quantity)),
        dept(std::move(dept)),
        barcode(std::move(barcode)) {}

  std::string name;
  std::string unitPrice;
  std::string amount;  // the unit price when empty
  std::string quantity;
  std::string dept;
  std::string barcode;  // the line's internal code when empty
};

// The fields of a batch holding these lines, the first being line `first` of the sale.
Fields batchOf(const std::vector<Item>& items, int first = 1) {
  Fields f{{"BatchItemCnt", std::to_string(items.size())}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    const auto put = [&](std::string_view field, std::string value) {
      f[itemKey(i, field)] = std::move(value);
    };
    put("ProcessType", "A1");
    put("DepartId", it.dept);
    put("CollId", "0");
    put("Quantity", it.quantity);
    put("UnitPrice", it.unitPrice);
    put("Barcode", it.barcode.empty() ? innerCode(first + static_cast<int>(i)) : it.barcode);
    // The rate stays at zeros even for lines that carry a vat_rate. The rate in the request shows
    // up in DepartId instead, through the request's departments map.
    put("TaxRate", "0000");
    // An empty amount means one piece, where the line's amount and its unit price are the same.
    // Lines with another quantity have to state the amount.
    put("Amount", it.amount.empty() ? it.unitPrice : it.amount);
    put("ItemName", it.name);
  }
  return f;
}

// The register line that kTen must turn into: the name in capitals and 10 lira as 1000 kuruş.
// expectOpenAndEkmek relies on the two describing the same sale.
const Item kEkmek = {"EKMEK", "000000001000"};

// Each test queues the exchanges it expects, in order, with the register's response to each, then
// runs a sale through sell() and checks the reply. An exchange gives the tag, the fields, the
// library's result, the response, whether the library throws, and how long the call takes on the
// session's clock. The queue is also how absence is tested: where a cancel must not happen, none
// is queued.
class Sales : public BridgeTest {
 protected:
  // The sales name the same port as this connection, so they run on a register that is already
  // connected and start with a status query.
  void SetUp() override { connect(R"({"com":"COM1"})"); }
  void TearDown() override {
    BridgeTest::TearDown();
    // Holds for the tests in this class whatever they check themselves, so a new log line that
    // prints the cashier's login fields fails here too.
    for (const auto& line : log) EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;
  }

  // Runs a sale on a connected register whose status query answers `registerStatus`; `extra`
  // continues the request object.
  bj::object sell(const std::string& extra, ecr::Members registerStatus = status()) {
    expectPing(std::move(registerStatus));
    // The status query goes first, before the exchanges the test queued.
    std::rotate(script.exchanges.begin(), script.exchanges.end() - 1, script.exchanges.end());
    // Drops the calls made while connecting or by an earlier sale in the same loop. Tests that
    // compare script.calls with a lone ping depend on this.
    script.calls.clear();
    // Tests read log.front() as this sale's request line and count question lines over the whole
    // log, so lines from earlier sales have to go.
    log.clear();
    // `extra` is pasted in after the action and has to begin with a comma, as kTen and kCashier
    // do. An empty string also gives a valid object.
    return ask(req(R"({"com":"COM1","action":"sale")" + extra + "}"));
  }

  // The pings differ in nothing but their number, so the count is what fixes how long the sale
  // waits. With instant answers and a pause of 1.5 s after each, 30 pings make up 45 s.
  void expectPings(int n, const ecr::Members& response, int result = 0,
                   std::chrono::milliseconds takes = {}) {
    for (int i = 0; i < n; ++i)
      script.expect({Tags::msgREQ_Ping, {}, result, response, false, takes});
  }
  // The receipt opened, the ten-lira line written.
  void expectOpenAndEkmek() {
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
    script.expect({Tags::msgREQ_BatchTran, batchOf({kEkmek})});
  }
  void expectCancel() { script.expect({Tags::msgREQ_DoTran, kCancel, 0, tran("1")}); }
  // Only the payment amount varies, because the receipt closes as "0007", the same number that
  // opened() gives by default.
  void expectCardPaidAndClosed(std::string amount = "000000001000") {
    script.expect({Tags::msgREQ_DoPayment, pay("2", std::move(amount)), 0, cardPaid()});
    script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0007")});
  }
  // Time passed on the session's clock since markStart.
  long long elapsedMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  }
  void markStart() { start = clock.now(); }

  SteadyClock::time_point start{};
};

// The whole reply is compared, so an extra key fails as well as a missing one. tran_status still
// shows 1 although the open and the payment answered 3 and 4: it comes from the status query at
// the start.
TEST_F(Sales, CardSaleOpensWritesPaysAndCloses) {
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened("0007", "0043")});
  // Two teas at 12.50 give quantity 2000 and a line amount of 2500 kuruş; with the simit at 500
  // the receipt comes to 3000, the payment that follows. Rate 8 is mapped to department 1, while
  // rate 1 has no mapping and gets department 3.
  script.expect({Tags::msgREQ_BatchTran,
                 batchOf({{"ÇAY", "000000001250", "000000002500", "2000", "1"},
                          {"SİMİT", "000000000500", "", "1000", "3", "8690000000012"}})});
  expectCardPaidAndClosed("000000003000");
  const bj::object reply =
      sell(R"(,"method":"card","amount":30,"departments":{"8":"1"},"items":[)"
           R"({"name":"çay","quantity":2,"unit_price":12.5,"vat_rate":8},)"
           R"({"name":"simit","unit_price":"5","vat_rate":1,"barcode":"8690000000012"}])");
  EXPECT_EQ(
      bj::object({{"status", "paid"},
                  {"message", "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0007)."},
                  {"fiscal_id", "FS123"},
                  {"z_no", "0043"},
                  {"app_version", "3.1"},
                  {"ecr_mode", "mod 2"},
                  {"tran_status", "fiş durumu 1"},
                  {"auth_code", "654321"},
                  {"card_no", "454360******1234"},
                  {"receipt_no", "0007"}}),
      reply);
  EXPECT_EQ("istek: sale card 30 TL", log.front());
}

// The close response's receipt number wins over the one from the open (0008 over 0007), and an
// empty one falls back to the open's. With no number from either, the brackets are left out, even
// if the Z number is known.
TEST_F(Sales, SuccessMessageWithAndWithoutReceiptNumber) {
  const struct {
    const char* method;
    const char* openReceipt;
    const char* openZ;
    const char* closeReceipt;
    const char* message;
    const char* receiptNo;
  } cases[] = {
      {"card", "0007", "0043", "0007",
       "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0007).", "0007"},
      {"cash", "0007", "0043", "0008", "Yazarkasa fişi kesildi (Z 0043 / fiş 0008).", "0008"},
      {"card", "0005", "", "", "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0042 / fiş 0005).",
       "0005"},
      {"card", "", "0043", "", "Kart ödemesi alındı, yazarkasa fişi kesildi.", ""},
      {"cash", "", "", "", "Yazarkasa fişi kesildi.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const bool card = std::string(c.method) == "card";
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened(c.openReceipt, c.openZ)});
    script.expect({Tags::msgREQ_BatchTran, batchOf({kEkmek})});
    // An empty response is an acceptance without an authorisation code, and the cash rows then
    // expect none in the reply.
    ecr::Members paid = card ? cardPaid() : ecr::Members{};
    script.expect({Tags::msgREQ_DoPayment, pay(card ? "2" : "1", "000000001000"), 0, paid});
    script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs(c.closeReceipt)});
    const bj::object reply = sell(kTen + R"(,"method":")" + c.method + "\"");
    EXPECT_EQ("paid", replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ(c.receiptNo, replyText(reply, "receipt_no"));
    EXPECT_EQ(card ? "654321" : "", replyText(reply, "auth_code"));
  }
}

// The log repeats the amount as the request wrote it, with its comma or dot, while the register
// gets the kuruş worked out from it. Without a method the log shows two spaces in a row and the
// payment goes out as card, type "2". An amount of 10.004 is logged unchanged and paid as 1000.
TEST_F(Sales, RequestLogLineCarriesMethodAndAmountAsSent) {
  const struct {
    const char* request;
    const char* line;
    const char* payment;
  } cases[] = {
      {R"(,"method":"card","amount":12.5)", "istek: sale card 12.5 TL", "000000001250"},
      {R"(,"method":"cash","amount":"12,50")", "istek: sale cash 12,50 TL", "000000001250"},
      {R"(,"amount":"12.50")", "istek: sale  12.50 TL", "000000001250"},
      {R"(,"method":"card","amount":10.004)", "istek: sale card 10.004 TL", "000000001000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string type = std::string(c.request).find("cash") != std::string::npos ? "1" : "2";
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
    // These requests name no items, so the amount becomes one line called SATIS.
    script.expect({Tags::msgREQ_BatchTran, batchOf({{"SATIS", c.payment}})});
    script.expect({Tags::msgREQ_DoPayment, pay(type, c.payment), 0, cardPaid()});
    script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0007")});
    EXPECT_EQ("paid", replyText(sell(c.request), "status"));
    EXPECT_EQ(c.line, log.front());
  }
}

// The items are valid in each row, so it is the amount that ends the sale. That happens after the
// status query and before a receipt is opened, and the reply has just the two keys, without the
// register's status.
TEST_F(Sales, InvalidAmountSendsNothing) {
  for (const char* amount : {"", R"(,"amount":0)", R"(,"amount":-3)", R"(,"amount":"abc")",
                             R"(,"amount":null)", R"(,"amount":"")"}) {
    EXPECT_EQ(bj::object({{"status", "error"}, {"message", "Tutar geçersiz."}}),
              sell(amount + std::string(R"(,"items":[{"unit_price":1}])")))
        << amount;
    EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls) << amount;
  }
}

// The values are checked before a receipt is opened, so there is nothing to cancel. 12345678901
// lira is 1234567890100 kuruş, which has 13 digits. In the second row the unit price fits, but a
// billion pieces at 100 lira give a line amount of 14 digits. The message names the line as the
// register would print it.
TEST_F(Sales, ValuesTheRegisterCannotTakeSendNothing) {
  const struct {
    const char* request;
    const char* message;
  } cases[] = {
      {R"(,"amount":12345678901)",
       "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SATIS)."},
      {R"(,"amount":5,"items":[{"name":"su","quantity":1e9,"unit_price":100}])",
       "Ürün fiyatı veya tutarı yazarkasanın 12 hanesine sığmıyor (SU)."},
      {R"(,"amount":5,"items":[{"name":"indirim","unit_price":-1}])",
       "Ürün fiyatı eksi olamaz (İNDİRİM)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bj::object({{"status", "error"}, {"message", c.message}}), sell(c.request))
        << c.request;
    EXPECT_EQ((std::vector<std::string>{"send msgREQ_Ping"}), script.calls) << c.request;
  }
}

// A line without a tax rate is looked up under "20" in the departments map, which gives department
// 6 here. The comma in "12,50" is read as a decimal sign.
TEST_F(Sales, NoItemsSellsOneSatisLine) {
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  script.expect({Tags::msgREQ_BatchTran, batchOf({{"SATIS", "000000001250", "", "1000", "6"}})});
  script.expect({Tags::msgREQ_DoPayment, pay("1", "000000001250"), 0, {}});
  script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0007")});
  EXPECT_EQ("paid", replyText(sell(R"(,"method":"cash","amount":"12,50","departments":{"20":"6"})"),
                              "status"));
}

// Mode 2 is the sale mode; from 3 or 0 the sale logs in and switches first. Receipt status 3 or 4
// means an old receipt is still open and has to be cancelled before a new one can start. In the
// last row both apply, and the mode change comes before the cancel.
TEST_F(Sales, SaleModeAndStaleReceiptComeFirst) {
  const struct {
    const char* mode;
    const char* tran;
    bool login;
    bool cancel;
  } cases[] = {
      {"2", "1", false, false}, {"3", "1", true, false}, {"0", "1", true, false},
      {"2", "3", false, true},  {"2", "4", false, true}, {"3", "4", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", receipt " + c.tran);
    if (c.login) {
      script.expect({Tags::msgREQ_CashierLogin, kLogin});
      script.expect({Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
    }
    if (c.cancel) expectCancel();
    expectOpenAndEkmek();
    expectCardPaidAndClosed();
    // The cashier's data is sent in each row, so the rows without a login show that it depends on
    // the register's mode and not on whether the data is there.
    EXPECT_EQ("paid", replyText(sell(kTen + kCashier, status(c.mode, c.tran)), "status"));
  }
}

// The register reports sale mode here, so no login happens up front. One of these three refusals
// triggers it, and the open is then sent a second time.
TEST_F(Sales, ReceiptOpenRefusalsThatNeedACashierLogInAndOpenOnce) {
  for (const char* code : {"0009", "0015", "0208"}) {
    SCOPED_TRACE(code);
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, internal(code)});
    script.expect({Tags::msgREQ_CashierLogin, kLogin});
    script.expect({Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}});
    expectOpenAndEkmek();
    expectCardPaidAndClosed();
    EXPECT_EQ("paid", replyText(sell(kTen + kCashier), "status"));
  }
}

// The rows of the failure table that end before a receipt is open: "error", nothing cancelled.
TEST_F(Sales, FailuresBeforeTheReceiptIsOpen) {
  const struct {
    const char* what;
    ecr::Members registerStatus;
    std::string cashier;
    std::vector<Exchange> exchanges;
    const char* message;
  } cases[] = {
      {"no cashier data outside sale mode",
       status("3", "1"),
       "",
       {},
       "Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı)."},
      {"sale mode refused",
       status("3", "1"),
       kCashier,
       {{Tags::msgREQ_CashierLogin, kLogin},
        {Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}, 0, internal("0009")}},
       "Cihaz satış konumuna alınamadı: açıklama 9"},
      {"stale receipt neither cancelled nor closed",
       status("2", "3"),
       kCashier,
       {{Tags::msgREQ_DoTran, kCancel, 0, internal("0012")},
        {Tags::msgREQ_DoPayment, kZeroCash, 0, internal("0005")},
        {Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")}},
       "Açık fiş kapatılamadı: açıklama 10"},
      {"open refused",
       status(),
       kCashier,
       {{Tags::msgREQ_RcptBegin, kOpen, 0, internal("0006")}},
       "Fiş açılamadı: açıklama 6"},
      {"open lost on the link",
       status(),
       kCashier,
       {{Tags::msgREQ_RcptBegin, kOpen, -4}},
       "Fiş açılamadı: açıklama -4"},
      {"open refused again after the cashier login",
       status(),
       kCashier,
       {{Tags::msgREQ_RcptBegin, kOpen, 0, internal("0015")},
        {Tags::msgREQ_CashierLogin, kLogin},
        {Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}},
        {Tags::msgREQ_RcptBegin, kOpen, 0, internal("0015")}},
       "Fiş açılamadı: açıklama 15"},
      {"open needs a cashier the request lacks",
       status(),
       "",
       {{Tags::msgREQ_RcptBegin, kOpen, 0, internal("0009")}},
       "Kasiyer no / şifresi girilmemiş (Entegrasyonlar → Kasa cihazı)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : c.exchanges) script.expect(e);
    const bj::object reply = sell(kTen + c.cashier, c.registerStatus);
    EXPECT_EQ("error", replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ("FS123", replyText(reply, "fiscal_id")) << "the status keys stay";
    EXPECT_FALSE(reply.contains("receipt_no"));
  }
}

TEST_F(Sales, NineLinesGoAsEightAndOne) {
  std::string items;
  std::vector<Item> lines;
  for (int i = 1; i <= 9; ++i) {
    items += std::string(i > 1 ? "," : "") + R"({"name":"ürün )" + std::to_string(i) +
             R"(","unit_price":1})";
    lines.push_back({"ÜRÜN " + std::to_string(i), "000000000100"});
  }
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  script.expect({Tags::msgREQ_BatchTran, batchOf({lines.begin(), lines.begin() + 8})});
  script.expect({Tags::msgREQ_BatchTran, batchOf({lines[8]}, 9)});
  expectCardPaidAndClosed("000000000900");
  EXPECT_EQ("paid", replyText(sell(R"(,"amount":9,"items":[)" + items + "]"), "status"));
}

// After a refused batch the sale can't know whether part of it was written, so it asks for the
// receipt total. The first eight lines make 800 kuruş: at exactly 800 the refused line isn't on
// the receipt and can be sent again. At 801 or 900 something else is, and writing more could
// charge a line twice, so the receipt is cancelled.
TEST_F(Sales, RefusedBatchIsWrittenLineByLineOnlyWhenTheRegisterTotalMatches) {
  std::string items;
  std::vector<Item> lines;
  for (int i = 1; i <= 9; ++i) {
    items += std::string(i > 1 ? "," : "") + R"({"name":"u)" + std::to_string(i) +
             R"(","unit_price":1})";
    lines.push_back({"U" + std::to_string(i), "000000000100"});
  }
  const std::string request = R"(,"amount":9,"items":[)" + items + "]";
  const struct {
    const char* what;
    Exchange totalQuery;
    bool oneByOne;
  } cases[] = {
      {"total equals the lines written",
       {Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("000000000800")},
       true},
      {"total a kuruş more",
       {Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("000000000801")},
       false},
      {"total with the refused line in it",
       {Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("000000000900")},
       false},
      {"total query lost: counts as 0", {Tags::msgREQ_GetReceiptTot, {}, -4}, false},
      {"total query refused: counts as 0",
       {Tags::msgREQ_GetReceiptTot, {}, 0, internal("0005")},
       false},
      {"total not a number: counts as 0",
       {Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("yok")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
    script.expect({Tags::msgREQ_BatchTran, batchOf({lines.begin(), lines.begin() + 8})});
    script.expect({Tags::msgREQ_BatchTran, batchOf({lines[8]}, 9), 0, internal("0003")});
    script.expect(c.totalQuery);
    if (c.oneByOne) {
      script.expect({Tags::msgREQ_BatchTran, batchOf({lines[8]}, 9)});
      expectCardPaidAndClosed("000000000900");
    } else {
      expectCancel();
    }
    // In the rows that end in a cancel the message still carries the batch's refusal, code 3,
    // whatever went wrong with the total query.
    const bj::object reply = sell(request);
    if (c.oneByOne) {
      EXPECT_EQ("paid", replyText(reply, "status"));
    } else {
      EXPECT_EQ("failed", replyText(reply, "status"));
      EXPECT_EQ("Ürünler yazılırken hata: açıklama 3 Fiş iptal edildi.",
                replyText(reply, "message"));
    }
  }

  // Before any line is written a register that cannot tell its total has none of them.
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  script.expect({Tags::msgREQ_BatchTran, batchOf({kEkmek}), -4});
  script.expect({Tags::msgREQ_GetReceiptTot, {}, -4});
  script.expect({Tags::msgREQ_BatchTran, batchOf({kEkmek})});
  expectCardPaidAndClosed();
  EXPECT_EQ("paid", replyText(sell(kTen), "status"));
}

// Once the batch is refused and the total shows nothing written, the line is sent alone: first
// unchanged, then cut to 16 and 12 characters, then with 12 characters and the internal code in
// place of its barcode. Refusal 3 moves on to the next try, while another code ends them. The
// failure message names the line as it was last sent.
TEST_F(Sales, OneLineIsTriedWithShorterNamesThenTheInternalCode) {
  const std::string request =
      R"(,"amount":10,"items":[{"name":"çok uzun bir ürün adı ki yirmi harfi geçer",)"
      R"("unit_price":10,"barcode":"8690000000012"}])";
  // Twenty characters, not bytes: the Turkish letters take two bytes each in UTF-8, so a cut by
  // bytes would give a shorter name and could split a letter.
  const Item name20 = {"ÇOK UZUN BİR ÜRÜN AD", "000000001000", "", "1000", "3", "8690000000012"};
  Item name16 = name20, name12 = name20, inner = name20;
  name16.name = "ÇOK UZUN BİR ÜRÜ";
  name12.name = inner.name = "ÇOK UZUN BİR";
  // The internal code of the sale's first line, written out in digits, so the row also fails if
  // the form of that code changes.
  inner.barcode = "200000000001";
  const auto refused = internal("0003");
  const struct {
    const char* what;
    std::vector<std::pair<Item, ecr::Members>> tries;
    const char* failure;  // nullptr: written
  } cases[] = {
      {"written at 12 characters with the internal code",
       {{name20, refused}, {name16, refused}, {name12, refused}, {inner, {}}},
       nullptr},
      {"written at 16 characters", {{name20, refused}, {name16, {}}}, nullptr},
      {"refused four times",
       {{name20, refused}, {name16, refused}, {name12, refused}, {inner, refused}},
       "Ürün yazılamadı (ÇOK UZUN BİR): açıklama 3 Fiş iptal edildi."},
      {"another refusal ends the tries",
       {{name20, refused}, {name16, internal("0007")}},
       "Ürün yazılamadı (ÇOK UZUN BİR ÜRÜ): açıklama 7 Fiş iptal edildi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
    script.expect({Tags::msgREQ_BatchTran, batchOf({name20}), 0, refused});
    // Nothing has been written yet, so a total of zero matches and allows the single-line tries.
    script.expect({Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("000000000000")});
    for (const auto& [item, response] : c.tries) {
      script.expect({Tags::msgREQ_BatchTran, batchOf({item}), 0, response});
    }
    if (c.failure) {
      expectCancel();
    } else {
      expectCardPaidAndClosed();
    }
    const bj::object reply = sell(request);
    EXPECT_EQ(c.failure ? "failed" : "paid", replyText(reply, "status"));
    if (c.failure) {
      EXPECT_EQ(c.failure, replyText(reply, "message"));
    }
  }

  // A line that already has the internal code is tried three times only.
  const Item plain20 = {"ÇOK UZUN BİR ÜRÜN AD", "000000001000"};
  Item plain16 = plain20, plain12 = plain20;
  plain16.name = "ÇOK UZUN BİR ÜRÜ";
  plain12.name = "ÇOK UZUN BİR";
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  script.expect({Tags::msgREQ_BatchTran, batchOf({plain20}), 0, refused});
  script.expect({Tags::msgREQ_GetReceiptTot, {}, 0, runningTotal("000000000000")});
  for (const Item& item : {plain20, plain16, plain12}) {
    script.expect({Tags::msgREQ_BatchTran, batchOf({item}), 0, refused});
  }
  expectCancel();
  EXPECT_EQ("Ürün yazılamadı (ÇOK UZUN BİR): açıklama 3 Fiş iptal edildi.",
            replyText(sell(R"(,"amount":10,"items":[{"name":"çok uzun bir ürün adı ki yirmi )"
                           R"(harfi geçer","unit_price":10}])"),
                      "message"));
}

// The line comes to 1000 kuruş, and the payment follows it rather than the amount in the request.
// 10.006 and 10.01 mean 1001 kuruş and 9.99 means 999, yet 1000 is paid each time, so the payment
// covers the receipt exactly.
TEST_F(Sales, PaymentIsTheReceiptTotal) {
  const struct {
    const char* amount;
    const char* payment;
  } cases[] = {
      {"10.004", "000000001000"}, {"10.006", "000000001000"},     {"10.01", "000000001000"},
      {"9.99", "000000001000"},   {"\"10,004\"", "000000001000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    expectOpenAndEkmek();
    expectCardPaidAndClosed(c.payment);
    EXPECT_EQ("paid", replyText(sell(std::string(R"(,"amount":)") + c.amount +
                                     R"(,"items":[{"name":"ekmek","unit_price":10}])"),
                                "status"));
  }
}

TEST_F(Sales, LineFieldsReachTheRegisterExactly) {
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  // The barcode arrives with a dash and a space and goes out as bare digits. The "123" of line b
  // isn't accepted as one, so that line gets its internal code.
  script.expect({Tags::msgREQ_BatchTran, batchOf({{"AYŞE İÇLİ", "000000000300", "000000000100",
                                                   "333", "3", "8690000000012"},
                                                  {"B", "000000000013", "000000000013"},
                                                  {"C", "000000000010", "000000000030", "3000"}})});
  expectCardPaidAndClosed("000000000143");
  EXPECT_EQ("paid", replyText(sell(R"(,"amount":1.43,"items":[)"
                                   R"({"name":"ayşe içli","quantity":0.3333,"unit_price":3,)"
                                   R"("barcode":"869-0000 000012"},)"
                                   R"({"name":"b","unit_price":0.125,"barcode":"123"},)"
                                   R"({"name":"c","quantity":3,"unit_price":0.1}])"),
                              "status"));
}

// The payment may come back as a question, and each answer may bring the next. Three questions get
// three answers. The response to the third answer has to be the payment's result; if it is a
// fourth question, the sale gives up and cancels the receipt.
TEST_F(Sales, InformationQuestionsGetThreeAnswersAtMost) {
  const Fields a = answer("000000001000");
  const struct {
    const char* what;
    int questions;      // asked before the payment's own answer
    bool answeredLast;  // the terminal answers after the last question
    const char* failure;
  } cases[] = {
      {"one question", 1, true, nullptr},
      {"three questions", 3, true, nullptr},
      {"a fourth question is no payment", 4, false,
       "Kart ödemesi alınamadı: cihaz üç yanıttan sonra yine bilgi sordu. Fiş iptal edildi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectOpenAndEkmek();
    script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, question()});
    // In the last row the first question comes from the payment and three more from the answers,
    // which makes four questions but three answers. The log count below follows the answers.
    const int answers = std::min(c.questions, 3);
    for (int i = 1; i <= answers; ++i) {
      // A row that ends well gets the payment's result in response to the last answer. Otherwise
      // that response is one more question.
      const bool last = i == answers;
      script.expect(
          {Tags::msgRSP_InfoInquiry, a, 0, last && c.answeredLast ? cardPaid() : question()});
    }
    if (c.failure) {
      expectCancel();
    } else {
      script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0007")});
    }
    const bj::object reply = sell(kTen);
    EXPECT_EQ(c.failure ? "failed" : "paid", replyText(reply, "status"));
    if (c.failure) {
      EXPECT_EQ(c.failure, replyText(reply, "message"));
    }
    EXPECT_EQ(answers,
              std::count(log.begin(), log.end(), "cihaz sorusu: bilgi sorgusu (kart 454360)"));
  }

  // An answer the terminal refuses is the payment's refusal.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, question()});
  script.expect({Tags::msgRSP_InfoInquiry, a, 0, internal("0007")});
  expectCancel();
  EXPECT_EQ("Kart ödemesi alınamadı: açıklama 7 Fiş iptal edildi.",
            replyText(sell(kTen), "message"));
}

// A refused payment took no money, so the receipt is cancelled. If the cancel is refused too, a
// zero cash payment and a close are tried. When that also fails, the reply names both the
// payment's refusal and the reason the receipt is still open, and sends the operator to the
// register.
TEST_F(Sales, PaymentRefusedCancelsTheReceipt) {
  const struct {
    const char* what;
    const char* method;
    Exchange payment;
    std::vector<Exchange> cancel;
    const char* message;
  } cases[] = {
      {"card refused",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, internal("0007")},
       {{Tags::msgREQ_DoTran, kCancel}},
       "Kart ödemesi alınamadı: açıklama 7 Fiş iptal edildi."},
      {"cash refused",
       "cash",
       {Tags::msgREQ_DoPayment, pay("1", "000000001000"), 0, internal("0007")},
       {{Tags::msgREQ_DoTran, kCancel}},
       "Ödeme kaydedilemedi: açıklama 7 Fiş iptal edildi."},
      {"card not read (result)",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 244},
       {{Tags::msgREQ_DoTran, kCancel}},
       "Kart okutulmadı (cihazda süre doldu). Fiş iptal edildi."},
      {"card not read (register)",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, internal("0244")},
       {{Tags::msgREQ_DoTran, kCancel}},
       "Kart okutulmadı (cihazda süre doldu). Fiş iptal edildi."},
      {"cancelled by closing with nothing paid",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, internal("0007")},
       {{Tags::msgREQ_DoTran, kCancel, 0, internal("0012")},
        {Tags::msgREQ_DoPayment, kZeroCash},
        {Tags::msgREQ_ReceiptEnd}},
       "Kart ödemesi alınamadı: açıklama 7 Fiş iptal edildi."},
      {"cancel refused",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, internal("0007")},
       {{Tags::msgREQ_DoTran, kCancel, 0, internal("0012")},
        {Tags::msgREQ_DoPayment, kZeroCash, 0, internal("0010")},
        {Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")}},
       "Kart ödemesi alınamadı: açıklama 7 Fiş iptal edilemedi, cihazdan kontrol "
       "edin: Açık fiş kapatılamadı: açıklama 10"},
      {"cancel failing in the library",
       "card",
       {Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, internal("0007")},
       {{Tags::msgREQ_DoTran, kCancel, 0, {}, true}},
       "Kart ödemesi alınamadı: açıklama 7 Fiş iptal edilemedi, cihazdan kontrol "
       "edin: bağlantı koptu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectOpenAndEkmek();
    script.expect(c.payment);
    for (const auto& e : c.cancel) script.expect(e);
    const bj::object reply = sell(kTen + R"(,"method":")" + c.method + "\"");
    EXPECT_EQ("failed", replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_FALSE(reply.contains("auth_code"));
    EXPECT_EQ("0043", replyText(reply, "z_no")) << "from the receipt-open response";
  }
}

// After -4 the card may or may not have been charged, so the sale pings the register to find out.
// Status 1 means it finished the sale by itself. Status 3 for the whole wait means unpaid, and the
// receipt is cancelled. Status 4 leads to a close. With no answer at all nothing is cancelled,
// because the money may have been taken.
TEST_F(Sales, LinkLostDuringPayment) {
  const std::string silent =
      "Yazarkasa ödeme sonrası yanıt vermedi; kartın çekilip çekilmediğini cihazdan / slipten "
      "kontrol edin. Fiş iptal edilmedi.";
  const struct {
    const char* what;
    std::vector<Exchange> waits;
    const char* status;
    std::string message;
    long long waitMs;  // on the session's clock
  } cases[] = {
      {"register reports the sale finished",
       {{Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "paid",
       "Ödeme alındı; fiş cihazda kapandı.",
       0},
      {"finished after a while",
       {{Tags::msgREQ_Ping, {}, -4},
        {Tags::msgREQ_Ping, {}, 0, tran("4")},
        {Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "paid",
       "Ödeme alındı; fiş cihazda kapandı.",
       3'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectOpenAndEkmek();
    script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
    for (const auto& e : c.waits) script.expect(e);
    markStart();
    const bj::object reply = sell(kTen);
    EXPECT_EQ(c.status, replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    // The payment's own response was lost, so the receipt number is the one from the open, and
    // there is no authorisation code to report.
    EXPECT_EQ("0007", replyText(reply, "receipt_no"));
    EXPECT_FALSE(reply.contains("auth_code"));
    EXPECT_EQ(c.waitMs, elapsedMs());
  }

  // Answering but never finished for 45 s, the receipt still unpaid: a ping every 1.5 s, then
  // the receipt is cancelled.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
  expectPings(30, tran("3"));
  expectCancel();
  markStart();
  bj::object reply = sell(kTen);
  EXPECT_EQ("failed", replyText(reply, "status"));
  EXPECT_EQ("Kart ödemesi alınamadı: açıklama -4 Fiş iptal edildi.", replyText(reply, "message"));
  EXPECT_EQ(45'000, elapsedMs());

  // The payment is on the receipt that the register still holds open: the money is taken, so
  // the receipt is closed as the sale, never cancelled.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
  expectPings(30, tran("4"));
  script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0007")});
  reply = sell(kTen);
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ("Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0007).",
            replyText(reply, "message"));
  EXPECT_EQ("0007", replyText(reply, "receipt_no"));
  EXPECT_FALSE(reply.contains("auth_code"));

  // Silent for 45 s, each ping taking the library's 15 s: the receipt is left as it is.
  for (const char* method : {"card", "cash"}) {
    expectOpenAndEkmek();
    script.expect({Tags::msgREQ_DoPayment,
                   pay(method == std::string("card") ? "2" : "1", "000000001000"), -4});
    expectPings(3, {}, -4, 15s);
    markStart();
    reply = sell(kTen + R"(,"method":")" + method + "\"");
    EXPECT_EQ("failed", replyText(reply, "status")) << method;
    EXPECT_EQ(silent, replyText(reply, "message")) << method;
    // The third ping starts at 33 s, still within the 45 s, and ends with its pause at 49.5 s. The
    // wait therefore runs past its limit by part of one ping.
    EXPECT_EQ(3 * (15'000 + 1'500), elapsedMs()) << method;
    EXPECT_FALSE(reply.contains("receipt_no"));
  }

  // A library that throws while the register is away counts as silence too.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
  for (int i = 0; i < 30; ++i) script.expect({Tags::msgREQ_Ping, {}, 0, {}, true});
  EXPECT_EQ(silent, replyText(sell(kTen), "message"));
}

// The payment was accepted, so cancelling is no longer an option. The sale pings, and either
// learns that the receipt is closed or tries to close it again. If neither works, the status is
// still "paid", with a message that sends the operator to the register.
TEST_F(Sales, CloseIsRetriedAndNeverCancelled) {
  const std::string notClosed =
      "Ödeme alındı ama fiş kapatılamadı; yazarkasadan kontrol edin (fiş iptal edilmedi).";
  ecr::Members failedWithNumber = internal("0010");
  // A refused close can still carry a receipt number. It is used if a ping then shows that the
  // register did close the receipt.
  failedWithNumber.ReceiptNum = "0009";

  const struct {
    const char* what;
    ecr::Members failedClose;
    std::vector<Exchange> retries;
    std::string message;
    const char* receiptNo;
  } cases[] = {
      {"register closed it: the failed close's receipt number",
       failedWithNumber,
       {{Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0009).",
       "0009"},
      {"register closed it: the open's receipt number",
       internal("0010"),
       {{Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0007).",
       "0007"},
      {"second close succeeds",
       internal("0010"),
       {{Tags::msgREQ_Ping, {}, 0, tran("4")},
        {Tags::msgREQ_Ping, {}, 0, tran("4")},
        {Tags::msgREQ_Ping, {}, 0, tran("4")},
        {Tags::msgREQ_ReceiptEnd, {}, 0, closedAs("0011")}},
       "Kart ödemesi alındı, yazarkasa fişi kesildi (Z 0043 / fiş 0011).",
       "0011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectOpenAndEkmek();
    script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, cardPaid()});
    script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, c.failedClose});
    for (const auto& e : c.retries) script.expect(e);
    const bj::object reply = sell(kTen);
    EXPECT_EQ("paid", replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ(c.receiptNo, replyText(reply, "receipt_no"));
    EXPECT_EQ("654321", replyText(reply, "auth_code"));
  }

  // Fifteen rounds of a 4-second wait, each ending in one more close, then the operator is told.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, cardPaid()});
  script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, failedWithNumber});
  // Both the receipt status and the kind of failure alternate, so neither status 3 nor a lost
  // close ends the retries early.
  for (int round = 0; round < 15; ++round) {
    expectPings(3, tran(round % 2 ? "3" : "4"));
    script.expect({Tags::msgREQ_ReceiptEnd, {}, round % 2 ? -4 : 0, internal("0010")});
  }
  markStart();
  bj::object reply = sell(kTen);
  EXPECT_EQ("paid", replyText(reply, "status"));
  EXPECT_EQ(notClosed, replyText(reply, "message"));
  // The first failed close named 0009, but the receipt was not seen to close, so the reply keeps
  // the number from the open.
  EXPECT_EQ("0007", replyText(reply, "receipt_no"));
  EXPECT_EQ("654321", replyText(reply, "auth_code"));
  // Pings go out at 0, 1.5 and 3 s of a round; after the third pause 4.5 s have passed, more than
  // the 4 s wait. Fifteen rounds take 67.5 s.
  EXPECT_EQ(15 * 3 * 1'500, elapsedMs());  // three pings and pauses per round

  // A register silent after the payment gets its fifteen waits and no close.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, cardPaid()});
  script.expect({Tags::msgREQ_ReceiptEnd, {}, -4});
  // Fifteen rounds of three pings. A close is sent only after a round in which the register
  // answered.
  expectPings(45, {}, -4);
  reply = sell(kTen);
  EXPECT_EQ(notClosed, replyText(reply, "message"));
}

// The same start as the status 4 case in LinkLostDuringPayment, but there the close succeeds and
// so confirms the payment. Here it is refused throughout, which leaves open whether the card was
// charged.
TEST_F(Sales, PaymentPhaseIsNoProofOfPayment) {
  // The link drops on the card; the register then shows the receipt in its payment phase
  // (status 4) and every close is refused: nothing proves the money was taken in full, so the
  // reply is no "paid", and the receipt is not cancelled either (no cancel is scripted).
  const std::string unconfirmed =
      "Ödeme doğrulanamadı: bağlantı ödeme sırasında koptu, fiş ödeme aşamasında kaldı ve "
      "kapatılamadı. Kartın çekilip çekilmediğini cihazdan / slipten kontrol edin. Fiş iptal "
      "edilmedi.";
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
  expectPings(30, tran("4"));
  script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")});
  for (int round = 0; round < 15; ++round) {
    expectPings(3, tran("4"));
    script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")});
  }
  bj::object reply = sell(kTen);
  EXPECT_EQ("failed", replyText(reply, "status"));
  EXPECT_EQ(unconfirmed, replyText(reply, "message"));
  EXPECT_FALSE(reply.contains("auth_code"));

  // A close that fails in the library proves nothing either.
  expectOpenAndEkmek();
  script.expect({Tags::msgREQ_DoPayment, pay("2", "000000001000"), -4});
  expectPings(30, tran("4"));
  // The throw ends the retries at once: no pings or further closes are queued after it.
  script.expect({Tags::msgREQ_ReceiptEnd, {}, 0, {}, true});
  reply = sell(kTen);
  EXPECT_EQ("failed", replyText(reply, "status"));
  EXPECT_EQ(unconfirmed, replyText(reply, "message"));
}

// Once the payment is sent, an exception must not replace what is known about the money. During
// the payment or an answer it counts like a lost link, and the sale asks the register by ping.
// During a close after an accepted payment it ends the retries, and the reply stays "paid".
TEST_F(Sales, LibraryFailureOnceThePaymentIsSentIsNeverABridgeError) {
  const std::string notClosed =
      "Ödeme alındı ama fiş kapatılamadı; yazarkasadan kontrol edin (fiş iptal edilmedi).";
  const std::string silent =
      "Yazarkasa ödeme sonrası yanıt vermedi; kartın çekilip çekilmediğini cihazdan / slipten "
      "kontrol edin. Fiş iptal edilmedi.";
  std::vector<Exchange> silence(30, Exchange{Tags::msgREQ_Ping, {}, 0, {}, true});
  std::vector<Exchange> closeThenThrow{{Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")}};
  // One full round of pings, so that the throw hits the second close and not the first.
  for (int i = 0; i < 3; ++i) closeThenThrow.push_back({Tags::msgREQ_Ping, {}, 0, tran("4")});
  closeThenThrow.push_back({Tags::msgREQ_ReceiptEnd, {}, 0, {}, true});

  const struct {
    const char* what;
    std::vector<Exchange> exchanges;  // from the payment on
    const char* status;
    std::string message;
    bool authorised;
  } cases[] = {
      {"accepted, the close fails in the library",
       {{Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, cardPaid()},
        {Tags::msgREQ_ReceiptEnd, {}, 0, {}, true}},
       "paid",
       notClosed,
       true},
      {"accepted, a later close fails in the library",
       [&] {
         std::vector<Exchange> e{{Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, cardPaid()}};
         e.insert(e.end(), closeThenThrow.begin(), closeThenThrow.end());
         return e;
       }(),
       "paid", notClosed, true},
      {"the payment fails in the library, the register then reports the sale finished",
       {{Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, {}, true},
        {Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "paid",
       "Ödeme alındı; fiş cihazda kapandı.",
       false},
      {"the answer to a question fails in the library, the register then reports it finished",
       {{Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, question()},
        {Tags::msgRSP_InfoInquiry, answer("000000001000"), 0, {}, true},
        {Tags::msgREQ_Ping, {}, 0, tran("1")}},
       "paid",
       "Ödeme alındı; fiş cihazda kapandı.",
       false},
      {"the payment fails in the library, the register silent",
       [&] {
         std::vector<Exchange> e{{Tags::msgREQ_DoPayment, pay("2", "000000001000"), 0, {}, true}};
         e.insert(e.end(), silence.begin(), silence.end());
         return e;
       }(),
       "failed", silent, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectOpenAndEkmek();
    for (const auto& e : c.exchanges) script.expect(e);
    const bj::object reply = sell(kTen);
    EXPECT_EQ(c.status, replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ(c.authorised ? "654321" : "", replyText(reply, "auth_code"));
  }
}

TEST_F(Sales, EveryPathEndsWithinTheSaleTimeLimit) {
  // The agent ends the bridge 175 s after sending the request. Here every exchange takes as
  // long as the library lets it, so each row is a worst path; the sale sends nothing that could
  // still run after 160 s, and its last pause ends at most 1.5 s later.
  const std::string noTime =
      "Yazarkasa çok yavaş yanıt veriyor; sıradaki komut süre sınırına sığmayacağı için "
      "gönderilmedi.";
  const std::string notClosed =
      "Ödeme alındı ama fiş kapatılamadı; yazarkasadan kontrol edin (fiş iptal edilmedi).";
  const std::string unconfirmed =
      "Ödeme doğrulanamadı: bağlantı ödeme sırasında koptu, fiş ödeme aşamasında kaldı ve "
      "kapatılamadı. Kartın çekilip çekilmediğini cihazdan / slipten kontrol edin. Fiş iptal "
      "edilmedi.";
  const std::string silent =
      "Yazarkasa ödeme sonrası yanıt vermedi; kartın çekilip çekilmediğini cihazdan / slipten "
      "kontrol edin. Fiş iptal edilmedi.";

  // Lines of one lira, eight a batch.
  const auto basket = [](int lines) {
    std::string items = R"(,"amount":)" + std::to_string(lines) + R"(,"items":[)";
    for (int i = 0; i < lines; ++i) {
      items += std::string(i ? "," : "") + R"({"name":"su","unit_price":1})";
    }
    return items + "]";
  };
  // Matches what basket() asks for. The lines are identical, so the batches differ only in the
  // internal codes that `first` sets.
  const Item su{"SU", "000000000100"};
  const auto slowBatch = [&](int first) {
    return Exchange{
        Tags::msgREQ_BatchTran, batchOf(std::vector<Item>(8, su), first), 0, {}, false, 15s};
  };
  const Exchange slowOpen{Tags::msgREQ_RcptBegin, kOpen, 0, opened(), false, 15s};
  // Open and lines take 60 s: the payment starts at the last moment that leaves it 90 s.
  const std::vector<Exchange> slowStart{slowOpen, slowBatch(1), slowBatch(9), slowBatch(17)};
  const Fields pay24 = pay("2", "000000002400");
  // This one takes its 15 s too: a cancel sent at 60 s ends at 75 s, and one sent at 145 s ends
  // exactly at 160 s.
  const Exchange fastCancel{Tags::msgREQ_DoTran, kCancel, 0, tran("1"), false, 15s};

  const auto join = [](std::vector<Exchange> a, const std::vector<Exchange>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto times = [](int n, const Exchange& e) { return std::vector<Exchange>(n, e); };

  const struct {
    const char* what;
    std::vector<Exchange> exchanges;
    const char* status;
    std::string message;
    long long elapsedMs;
    int lines = 24;
  } cases[] = {
      {"lines so slow the payment would not fit: nothing paid, receipt cancelled",
       join(slowStart, {fastCancel}), "failed", noTime + " Fiş iptal edildi.", 75'000, 32},
      {"the customer takes the reader's whole time, the link drops, the register is silent",
       join(slowStart, {{Tags::msgREQ_DoPayment, pay24, -4, {}, false, 90s}}), "failed", silent,
       150'000},
      {"accepted at the last moment: no time left to close",
       join(slowStart, {{Tags::msgREQ_DoPayment, pay24, 0, cardPaid(), false, 90s}}), "paid",
       notClosed, 150'000},
      {"every close refused slowly",
       join({slowOpen, slowBatch(1), slowBatch(9), slowBatch(17)},
            {{Tags::msgREQ_DoPayment, pay24, 0, cardPaid()},
             {Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010"), false, 30s},
             {Tags::msgREQ_Ping, {}, 0, tran("4"), false, 15s},
             {Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010"), false, 30s}}),
       "paid", notClosed, 60'000 + 30'000 + 15'000 + 1'500 + 30'000},
      {"questions answered slowly: the next answer would not fit, the receipt is cancelled",
       join({slowOpen, slowBatch(1), slowBatch(9), slowBatch(17)},
            {{Tags::msgREQ_DoPayment, pay24, 0, question(), false, 5s},
             {Tags::msgRSP_InfoInquiry, answer("000000002400"), 0, question(), false, 80s},
             fastCancel}),
       "failed", noTime + " Fiş iptal edildi.", 60'000 + 5'000 + 80'000 + 15'000},
      {"link lost after the whole card time, payment phase seen, close refused",
       join({{Tags::msgREQ_RcptBegin, kOpen, 0, opened()},
             {Tags::msgREQ_BatchTran, batchOf(std::vector<Item>(8, su), 1)},
             {Tags::msgREQ_BatchTran, batchOf(std::vector<Item>(8, su), 9)},
             {Tags::msgREQ_BatchTran, batchOf(std::vector<Item>(8, su), 17)},
             {Tags::msgREQ_DoPayment, pay24, -4, {}, false, 90s}},
            join(times(17, {Tags::msgREQ_Ping, {}, 0, tran("4")}),
                 {{Tags::msgREQ_ReceiptEnd, {}, 0, internal("0010")}})),
       "failed", unconfirmed, 90'000 + 17 * 1'500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : c.exchanges) script.expect(e);
    markStart();
    const bj::object reply = sell(basket(c.lines));
    EXPECT_EQ(c.status, replyText(reply, "status"));
    EXPECT_EQ(c.message, replyText(reply, "message"));
    EXPECT_EQ(c.elapsedMs, elapsedMs());
    // The 160 s limit plus one last pause of 1.5 s, checked apart from the exact times so that a
    // new row can't go past it unnoticed.
    EXPECT_LE(elapsedMs(), 161'500);
  }
}

// Before the payment is sent no money is at stake, so the exception may leave the sale and is
// turned into the bridge's error reply. No cancel follows it. The request goes through serveLine,
// where that reply is made.
TEST_F(Sales, LibraryFailureMidSaleIsABridgeError) {
  // Queued first by hand, because sell() with its rotation isn't used here.
  expectPing();
  script.expect({Tags::msgREQ_RcptBegin, kOpen, 0, opened()});
  script.expect({Tags::msgREQ_BatchTran, batchOf({kEkmek}), 0, {}, true});
  LockedSession session = locked();
  const bj::object reply = serveLine(session, R"({"com":"COM1","action":"sale")" + kTen + "}");
  EXPECT_EQ("error", replyText(reply, "status"));
  EXPECT_EQ("Köprü hatası: bağlantı koptu", replyText(reply, "message"));
}

}  // namespace
}  // namespace dravok::kopru::testing
