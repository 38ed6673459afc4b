// The technician console modes against the scripted library: every exchange in order (one row
// per step) and the lines the technician sees.
#include "bridge-program/console/console_modes.h"

#include <gtest/gtest.h>

#include "bridge-program/console/line_probe.h"
#include "tests/unit/bridge-program/console/console_mode_fixture.h"

namespace dravok::kopru::testing {
namespace {

using namespace std::chrono_literals;
using ecr::Tags;
using C = Colour;

const std::string kConnected =
    "  -> Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 2, fiş: fiş durumu 1.";
const Line kOk{"  -> BAŞARILI", C::Green};
const Line kEnter{"Kapatmak için Enter...", C::Plain};
const char kSatisTitle[] = "== HAVYA 2,00 TL nakit satış (Bilsoft kaydındaki biçimle) ==";

Row ping(std::string mode, std::string tran) {
  return {Tags::msgREQ_Ping, {}, status(std::move(mode), std::move(tran))};
}
Row refused(Tags tag, Fields fields, std::string number) {
  return {tag, std::move(fields), internal(std::move(number))};
}
const Fields kZeroCash{{"PaymentType", "1"}, {"Amount", "000000000000"}};
const Fields kZeroCashIndexed{{"PaymentType", "1"}, {"Amount", "000000000000"}, {"CurrIndex", "0"}};

// ---- The frame --------------------------------------------------------------------------------

TEST_F(ConsoleModeTest, AFailedConnectionTestEndsAtOnceWithCodeOneAndNoEnterPrompt) {
  const std::pair<const char*, std::vector<Line>> modes[] = {
      {"satis", {{kSatisTitle, C::Cyan}}},
      {"izle", {{"== Adım adım izleme: her komuttan sonra durur ==", C::Cyan}}},
      {"kurtar", {{"== Açık fişi iptal etme / teşhis ==", C::Cyan}}},
      {"adim",
       {{"== Verifone adım adım deneme ==", C::Cyan},
        {"", C::Cyan},
        {"[1] Bağlantı, eşleşme, cihaz durumu", C::Cyan}}},
  };
  const std::string refused =
      "  -> Cihaza bağlanılamadı (açıklama -4). Kablo ve port ayarını kontrol edin; Bilsoft gibi "
      "başka bir program portu kullanıyorsa kapatın.";
  for (const auto& [mode, title] : modes) {
    console = RecordingConsole{};
    script.calls.clear();
    script.openResults = {-4};
    EXPECT_EQ(1, runMode(mode, {"E", "E", ""})) << mode;
    std::vector<Line> expected = title;
    // Only the probe mode colours the test's outcome.
    expected.push_back({refused, std::string(mode) == "adim" ? C::Red : C::Plain});
    EXPECT_EQ(console.lines(), expected) << mode;
    EXPECT_EQ(0, console.reads) << mode;
    // The vendor library logs beside the executable in these modes.
    EXPECT_EQ("log on " + joinPath(exeFolder(), "log"), script.setup().at(1)) << mode;
  }
}

TEST_F(ConsoleModeTest, AConnectionTextWithABadPortShowsTheErrorAndWaitsForEnter) {
  EXPECT_EQ(1, runMode("kurtar", {""}, "10.0.0.5:x"));
  EXPECT_EQ(console.lines(), (std::vector<Line>{{"", C::Red},
                                                {"HATA: Port bir sayı değil: x", C::Red},
                                                {"", C::Plain},
                                                kEnter,
                                                {"", C::Plain}}));
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(ConsoleModeTest, AnErrorInsideAModeIsShownAndTheModeClosesAsUsual) {
  expectConnectionTest();
  script.expect({Tags::msgREQ_Ping, {}, 0, {}, true});  // the library itself fails
  EXPECT_EQ(0, runMode("kurtar", {""}));
  expectScreen({{"== Açık fişi iptal etme / teşhis ==", C::Cyan},
                {kConnected, C::Plain},
                {"HATA: bağlantı koptu", C::Red},
                kEnter});
  EXPECT_EQ(1, console.reads);
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(connected());
}

TEST_F(ConsoleModeTest, DevamAnsweredNoEndsWithCodeZeroAndNoReceiptTouched) {
  for (const char* answer : {"H", "evet", ""}) {
    console = RecordingConsole{};
    script.calls.clear();
    // "satis" looks at the register first; "adim" asks straight after the test.
    expectConnectionTest();
    expectRows({ping("2", "1"), ping("2", "1")});
    EXPECT_EQ(0, runMode("satis", {answer, ""})) << answer;
    expectConnectionTest();
    EXPECT_EQ(0, runMode("adim", {answer, ""})) << answer;
    EXPECT_EQ(4, console.reads) << "the question and Enter, twice";
    for (const std::string& call : script.calls) {
      EXPECT_TRUE(call == "send msgREQ_GMP3Echo" || call == "send msgREQ_GMP3Pair" ||
                  call == "send msgREQ_Ping" || call.rfind("send", 0) != 0)
          << call;
    }
    expectScreen(
        {{"Cihaz zaten satış konumunda.", C::Green},
         {"Şimdi 1,00 TL'lik GERÇEK nakit satış fişi denenecek. Devam edilsin mi? (E/H): " +
              std::string(answer),
          C::Plain},
         kEnter});
  }
}

// The one line of "satis" as the batch request carries it.
const Fields kHavyaBatch = {{"BatchItemCnt", "1"},
                            {"BatchTranItems.0.Amount", "000000000200"},
                            {"BatchTranItems.0.Barcode", "2000000000002"},
                            {"BatchTranItems.0.CollId", "0"},
                            {"BatchTranItems.0.DepartId", "3"},
                            {"BatchTranItems.0.ItemName", "HAVYA"},
                            {"BatchTranItems.0.ProcessType", "A1"},
                            {"BatchTranItems.0.Quantity", "1000"},
                            {"BatchTranItems.0.TaxRate", "0000"},
                            {"BatchTranItems.0.UnitPrice", "000000000200"}};

// ---- satis ------------------------------------------------------------------------------------

TEST_F(ConsoleModeTest, SatisLogsInSellsHavyaForTwoLiraInCashAndClosesTheReceipt) {
  expectConnectionTest(status("3", "1"));
  expectRows({
      {Tags::msgREQ_CashierLogin, {{"CashierId", "01"}, {"CashierPwd", "s3cr3t"}}},
      {Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}},
      ping("2", "1"),  // a receipt open?
      ping("2", "1"),  // Durum
      {Tags::msgREQ_RcptBegin, {{"DocumentType", "00"}}},
      {Tags::msgREQ_BatchTran, kHavyaBatch},
      {Tags::msgREQ_GetReceiptTot, {}, okWith({{"Amount", "000000000200"}})},
      {Tags::msgREQ_DoPayment,
       {{"PaymentType", "1"}, {"Amount", "000000000200"}, {"CurrIndex", "0"}}},
      {Tags::msgREQ_ReceiptEnd},
      ping("2", "1"),
  });
  EXPECT_EQ(0, runMode("satis", {"01 ", " s3cr3t ", "e", ""}));

  const ecr::Members& batch = script.requests.at(8);
  ASSERT_EQ(batch.BatchTranItems.size(), 1u);
  const ecr::BatchTranItem& item = batch.BatchTranItems[0];
  EXPECT_EQ((std::vector<std::string>{item.ProcessType, item.DepartId, item.CollId, item.Quantity,
                                      item.UnitPrice, item.Barcode, item.Rate, item.TaxRate,
                                      item.UnitCode, item.ItemName, item.Amount, item.TranId,
                                      item.FreeText}),
            (std::vector<std::string>{"A1", "3", "0", "1000", "000000000200", "2000000000002", "",
                                      "0000", "", "HAVYA", "000000000200", "", ""}));
  expectScreen({
      {kSatisTitle, C::Cyan},
      {"  -> Verifone yazarkasa bağlı: mali no FS123, Z no 0042, mod mod 3, fiş: fiş durumu 1.",
       C::Plain},
      {"Kasiyer no (ör. 01): 01 ", C::Plain},
      {"Kasiyer şifresi:  s3cr3t ", C::Plain},
      {"[K] Kasiyer girişi", C::Cyan},
      kOk,
      {"[M] Satış konumuna geç", C::Cyan},
      kOk,
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      {"GERÇEK satış: HAVYA 2,00 TL nakit fiş kesilecek. Devam? (E/H): e", C::Plain},
      {"[1] Fiş aç (belge tipi 00)", C::Cyan},
      kOk,
      {"[2] Ürün: HAVYA 1 x 2,00 (işlem tipi A1, departman 3)", C::Cyan},
      kOk,
      {"[3] Fiş toplamı", C::Cyan},
      {"    Amount               000000000200", C::Grey},
      kOk,
      {"[4] Nakit ödeme 2,00", C::Cyan},
      kOk,
      {"[5] Fişi kapat", C::Cyan},
      kOk,
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      {"SATIŞ TAMAM. Fişte HAVYA 2,00 TL ve NAKİT yazıyor mu, bakabilirseniz bildirin.", C::Green},
      kEnter,
  });
  EXPECT_FALSE(onScreen("[2b]"));
  for (const std::string& line : log) EXPECT_EQ(std::string::npos, line.find("s3cr3t")) << line;
}

TEST_F(ConsoleModeTest, SatisClosesAnOpenReceiptFirstAndFallsBackToTheSingleLine) {
  const Fields single{
      {"ProcessType", "A1"}, {"DepartmentId", "3"},         {"CollectionId", "0"},
      {"Quantity", "1000"},  {"UnitPrice", "000000000200"}, {"Barcode", "2000000000002"},
      {"TaxRate", "0000"},   {"ItemName", "HAVYA"},         {"Amount", "000000000200"}};
  struct Case {
    const char* singleLine;  // the register's answer to the single line
    const char* paid;
    Line last;
  };
  const Case cases[] = {
      {"0000",
       "000000000200",
       {"SATIŞ TAMAM. Fişte HAVYA 2,00 TL ve NAKİT yazıyor mu, bakabilirseniz bildirin.",
        C::Green}},
      {"0003",
       "000000000000",
       {"Ürün satırı yine reddedildi; fiş kapatıldı. Bu ekranı Talvoren'e iletin.", C::Yellow}},
  };
  for (const Case& c : cases) {
    console = RecordingConsole{};
    expectConnectionTest(status("2", "3"));
    expectRows({
        ping("2", "3"),
        {Tags::msgREQ_DoPayment, kZeroCash},
        {Tags::msgREQ_ReceiptEnd},
        ping("2", "1"),
        {Tags::msgREQ_RcptBegin, {{"DocumentType", "00"}}},
        refused(Tags::msgREQ_BatchTran, kHavyaBatch, "0003"),
        refused(Tags::msgREQ_DoTran, single, c.singleLine),
        {Tags::msgREQ_GetReceiptTot},
        {Tags::msgREQ_DoPayment, {{"PaymentType", "1"}, {"Amount", c.paid}, {"CurrIndex", "0"}}},
        {Tags::msgREQ_ReceiptEnd},
        ping("2", "1"),
    });
    EXPECT_EQ(0, runMode("satis", {"E", ""}));
    expectScreen({{"[A0] Açık fiş: 0 TL nakit", C::Cyan},
                  {"[A0b] Açık fişi kapat", C::Cyan},
                  {"[2] Ürün: HAVYA 1 x 2,00 (işlem tipi A1, departman 3)", C::Cyan},
                  {"  -> HATA 0 / cihaz: 3 açıklama 3", C::Red},
                  {"[2b] Ürün (tek satır komutuyla)", C::Cyan},
                  c.last,
                  kEnter});
    EXPECT_FALSE(onScreen("Kasiyer")) << "already in sale mode";
  }
}

TEST_F(ConsoleModeTest, SatisStopsWhenTheReceiptCannotBeOpened) {
  expectConnectionTest();
  expectRows({ping("2", "1"), ping("2", "1"),
              refused(Tags::msgREQ_RcptBegin, {{"DocumentType", "00"}}, "0015")});
  EXPECT_EQ(0, runMode("satis", {"E", ""}));
  expectScreen(
      {{"  -> HATA 0 / cihaz: 15 açıklama 15", C::Red}, {"Fiş açılamadı.", C::Red}, kEnter});
}

// ---- izle -------------------------------------------------------------------------------------

TEST_F(ConsoleModeTest, IzleStopsAfterEachCommandAndClosesWhatItOpened) {
  const Fields line{{"DepartmentId", "1"},         {"ItemName", "DENEME"},
                    {"Amount", "000000000100"},    {"Quantity", "1000"},
                    {"UnitPrice", "000000000100"}, {"TaxRate", "20"}};
  Fields coded = line;
  coded.insert({{"Barcode", "8690000000001"}, {"UnitCode", "01"}, {"ProcessType", "1"}});
  Fields uncoded = coded;
  uncoded.erase("ProcessType");
  expectConnectionTest(status("2", "3"));
  expectRows({
      ping("2", "3"),  // Durum
      ping("2", "3"),  // open: closed before anything else
      {Tags::msgREQ_DoPayment, kZeroCash},
      {Tags::msgREQ_ReceiptEnd},
      ping("2", "1"),
      {Tags::msgREQ_RcptBegin, {{"DocumentType", "1"}}},
      ping("2", "3"),
      {Tags::msgREQ_GetVatRates},
      ping("2", "3"),
      {Tags::msgREQ_GetDepList},
      ping("2", "3"),
      refused(Tags::msgREQ_DoTran, line, "0005"),
      refused(Tags::msgREQ_DoTran, coded, "0005"),
      {Tags::msgREQ_DoTran, uncoded},
      {Tags::msgREQ_GetReceiptTot, {}, okWith({{"Amount", "000000000100"}})},
      ping("2", "3"),
      ping("2", "3"),  // still open: paid with nothing and closed
      {Tags::msgREQ_DoPayment, kZeroCash},
      {Tags::msgREQ_ReceiptEnd},
      ping("2", "1"),
  });
  EXPECT_EQ(0, runMode("izle", {"", "", "", "", "", ""}));
  EXPECT_EQ(6, console.reads) << "five pauses and the final Enter";
  const auto pause = [](const char* what) {
    return Line{">>> YAZARKASAYA BAKIN: Şu an bir şey bastı mı? (" + std::string(what) +
                    ")  Devam için Enter",
                C::Yellow};
  };
  expectScreen({
      {"Durum: 3 fiş durumu 3 / mod mod 2 / fiş ", C::Cyan},
      {"[A0] 0 TL nakit (açık fişi kapatmak için)", C::Cyan},
      {"[A0b] Fişi kapat", C::Cyan},
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      pause("bağlantı ve eşleşme yapıldı"),
      {"[A1] Fiş aç (belge tipi 1)", C::Cyan},
      {"Durum: 3 fiş durumu 3 / mod mod 2 / fiş ", C::Cyan},
      pause("belge tipi 1 ile fiş açıldı"),
      {"[A2] KDV oranlarını oku", C::Cyan},
      pause("KDV oranları okundu"),
      {"[A3] Departman listesini oku", C::Cyan},
      pause("departman listesi okundu"),
      {"[A4] Ürün satırı (dep 1, DENEME, 1,00, miktar 1000, birim fiyat, kdv 20)", C::Cyan},
      {"[A4b] Ürün satırı + barkod + birim 01 + işlem tipi 1", C::Cyan},
      {"[A4c] Ürün satırı + barkod + birim 01 (işlem tipisiz)", C::Cyan},
      {"[A4t] Fiş toplamı", C::Cyan},
      pause("ürün satırı denendi"),
      {"[A5] 0 TL nakit", C::Cyan},
      {"[A6] Fişi kapat", C::Cyan},
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      {"Bitti. Hangi adımda kâğıt çıktığını ve kâğıtta ne yazdığını Talvoren'e iletin.", C::Cyan},
      kEnter,
  });
}

// ---- kurtar -----------------------------------------------------------------------------------

std::vector<Row> kurtarLooksAround(const char* tran, const char* total) {
  ecr::Members processes = internal("0000");
  processes.ProcessList = {{"A1"}, {"A7"}};
  return {
      ping("2", tran),
      {Tags::msgREQ_GetReceiptTot, {}, okWith({{"Amount", total}})},
      {Tags::msgREQ_InfoInquiry, {{"InfoQueryType", "1"}}, processes},
      {Tags::msgREQ_InfoInquiry, {{"InfoQueryType", "2"}}, okWith({{"PointInfo", "Puan: 12"}})},
      {Tags::msgREQ_InfoInquiry, {{"InfoQueryType", "3"}}, {}, -4},
      refused(Tags::msgREQ_InfoInquiry, {{"InfoQueryType", "4"}}, "0004"),
      refused(Tags::msgREQ_InfoInquiry, {{"InfoQueryType", "5"}}, "0004"),
      ping("2", tran),  // open?
  };
}

TEST_F(ConsoleModeTest, KurtarShowsWhatTheRegisterTellsAndStopsWithoutAnOpenReceipt) {
  expectConnectionTest();
  expectRows(kurtarLooksAround("1", ""));
  EXPECT_EQ(0, runMode("kurtar", {""}));
  expectScreen({
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      {"Fiş toplamı: ", C::Cyan},
      {"  bilgi sorgu 1: kod 0 / iç 0000 / işlem tipleri: A1,A7", C::Grey},
      {"  bilgi sorgu 2: kod 0 / iç 0000 / Puan: 12", C::Grey},
      {"  bilgi sorgu 3: kod -4 / iç ", C::Grey},
      {"  bilgi sorgu 4: kod 0 / iç 0004", C::Grey},
      {"  bilgi sorgu 5: kod 0 / iç 0004", C::Grey},
      {"Açık fiş yok.", C::Green},
      kEnter,
  });
}

TEST_F(ConsoleModeTest, KurtarSendsNoOtherCancelOnceTheFirstClosedTheReceipt) {
  expectConnectionTest(status("2", "3"));
  auto rows = kurtarLooksAround("3", "000000000500");
  rows.push_back({Tags::msgREQ_DoTran, {{"ProcessType", "A7"}, {"CollectionId", "0"}}});
  rows.push_back(ping("2", "1"));
  rows.push_back(ping("2", "1"));
  expectRows(rows);
  const auto start = clock.now();
  EXPECT_EQ(0, runMode("kurtar", {""}));
  EXPECT_EQ(clock.now() - start, 1500ms) << "one pause after the one cancel";
  expectScreen({
      {"Fiş toplamı: 000000000500", C::Cyan},
      {"[I] iptal A7 + CollectionId 0", C::Cyan},
      kOk,
      {"Durum: 1 fiş durumu 1 / mod mod 2 / fiş ", C::Cyan},
      {"FİŞ İPTAL EDİLDİ.", C::Green},
      kEnter,
  });
}

TEST_F(ConsoleModeTest, KurtarTriesThreeCancelsThenClosesOnlyAnEmptyReceipt) {
  struct Case {
    const char* total;
    Line last;
  };
  const Case cases[] = {
      {"000000000000", {"FİŞ İPTAL EDİLDİ.", C::Green}},
      {"000000000500",
       {"Fiş hâlâ açık (içinde ürün var). Bu ekranı Talvoren'e iletin; isterseniz fişi "
        "Bilsoft'tan iptal edin.",
        C::Yellow}},
  };
  for (const Case& c : cases) {
    console = RecordingConsole{};
    expectConnectionTest(status("2", "3"));
    auto rows = kurtarLooksAround("3", c.total);
    for (const Fields& cancel :
         {Fields{{"ProcessType", "A7"}, {"CollectionId", "0"}}, Fields{{"ProcessType", "A7"}},
          Fields{{"ProcessType", "A7"}, {"CollectionId", "0"}, {"Amount", c.total}}}) {
      rows.push_back(refused(Tags::msgREQ_DoTran, cancel, "0012"));
      rows.push_back(ping("2", "3"));
      rows.push_back(ping("2", "3"));
    }
    const bool empty = std::string(c.total) == "000000000000";
    if (empty) {
      rows.push_back({Tags::msgREQ_DoPayment, kZeroCashIndexed});
      rows.push_back({Tags::msgREQ_ReceiptEnd});
      rows.push_back(ping("2", "1"));
    }
    expectRows(rows);
    const auto start = clock.now();
    EXPECT_EQ(0, runMode("kurtar", {""}));
    EXPECT_EQ(clock.now() - start, 4500ms);
    std::vector<Line> expected = {{"[I] iptal A7 + CollectionId 0", C::Cyan},
                                  {"[I] iptal A7", C::Cyan},
                                  {"[I] iptal A7 + tutar", C::Cyan}};
    if (empty) {
      expected.push_back({"[K1] 0 TL nakit", C::Cyan});
      expected.push_back({"[K2] Fişi kapat", C::Cyan});
    }
    expected.push_back(c.last);
    expectScreen(expected);
    EXPECT_EQ(empty, onScreen("[K1]")) << c.total;
  }
}

// ---- adim -------------------------------------------------------------------------------------

Fields variantFields(std::size_t number) {
  return textFields(variantRequest(lineProbeVariants().at(number - 1)));
}

TEST_F(ConsoleModeTest, AdimProbesLinesUntilOneIsAcceptedThenPaysAndCloses) {
  ecr::Members departments = internal("0000");
  departments.DepartmentList = {{"1", "GIDA", "1", "000000000000", "01", "1"},
                                {"3", "HIRDAVAT", "4", "000000000150", "02", "0"}};
  expectConnectionTest();
  expectRows({
      {Tags::msgREQ_RcptBegin, {{"DocumentType", "0"}}},
      {Tags::msgREQ_GetVatRates},
      {Tags::msgREQ_GetDepList, {}, departments},
      refused(Tags::msgREQ_DoTran, kFullProbeLine, "0005"),
      refused(Tags::msgREQ_DoTran,
              {{"ProcessType", "1"},
               {"ItemName", "DENEME"},
               {"Amount", "000000000100"},
               {"Quantity", "1000"},
               {"UnitPrice", "000000000100"},
               {"TaxRate", "20"}},
              "0002"),
      {Tags::msgREQ_DoTran,
       {{"ProcessType", "1"},
        {"DepartmentId", "1"},
        {"Amount", "000000000100"},
        {"Quantity", "1000"},
        {"UnitPrice", "000000000100"},
        {"TaxRate", "20"}},
       {},
       -4},
      refused(Tags::msgREQ_DoTran,
              {{"ProcessType", "1"},
               {"Amount", "000000000100"},
               {"Quantity", "1000"},
               {"UnitPrice", "000000000100"},
               {"TaxRate", "20"}},
              "0005"),
      {Tags::msgREQ_DoTran,
       {{"ProcessType", "1"},
        {"DepartmentId", "1"},
        {"ItemName", "DENEME"},
        {"Quantity", "1000"},
        {"UnitPrice", "000000000100"},
        {"TaxRate", "20"}},
       okWith({{"TranStatus", "3"}})},
      {Tags::msgREQ_GetReceiptTot, {}, okWith({{"Amount", "000000000100"}})},
      refused(Tags::msgREQ_DoPayment, {{"PaymentType", "1"}, {"Amount", "000000000100"}}, "0004"),
      {Tags::msgREQ_DoPayment, {{"PaymentType", "0"}, {"Amount", "000000000100"}}},
      {Tags::msgREQ_ReceiptEnd},
  });
  const auto start = clock.now();
  EXPECT_EQ(0, runMode("adim", {"E", ""}));
  EXPECT_EQ(clock.now() - start, 800ms) << "a pause after each of the four refused variants";
  expectScreen({
      {"== Verifone adım adım deneme ==", C::Cyan},
      {"[1] Bağlantı, eşleşme, cihaz durumu", C::Cyan},
      {kConnected, C::Green},
      {"Cihaz zaten satış konumunda.", C::Green},
      {"[4] Fiş başlat (belge tipi 0)", C::Cyan},
      {"[Q1] KDV oranlarını oku", C::Cyan},
      {"[Q2] Departman listesini oku", C::Cyan},
      {"    DEP 1 ad=GIDA kdvGrup=1 fiyat=000000000000 birim=01 prog=1", C::Grey},
      {"    DEP 3 ad=HIRDAVAT kdvGrup=4 fiyat=000000000150 birim=02 prog=0", C::Grey},
      {"Belge tipi 0 fişte satır deneniyor (75)...", C::Cyan},
      {"  [2] ProcessType=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
       "TaxRate=20 -> 2 açıklama 2",
       C::Grey},
      {"  [3] ProcessType=1 DepartmentId=1 Amount=1,00 Quantity=1000 UnitPrice=1,00 "
       "TaxRate=20 -> r-4 açıklama -4",
       C::Yellow},
      {"  [5] ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000 UnitPrice=1,00 "
       "TaxRate=20 -> BAŞARILI",
       C::Green},
      {"    TranStatus           3", C::Grey},
      {"ÖZET:", C::Cyan},
      {"  5: 1,4", C::Grey},
      {"  2: 2", C::Grey},
      {"  r-4: 3", C::Grey},
      {"  OK: 5", C::Grey},
      {">>> ÇALIŞAN İŞLEM TİPİ: ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000 "
       "UnitPrice=1,00 TaxRate=20",
       C::Green},
      {"[6-T] Fiş toplamı", C::Cyan},
      {"[6-1] Nakit ödeme 1,00 TL (ödeme tipi 1)", C::Cyan},
      {"[6-0] Nakit ödeme 1,00 TL (ödeme tipi 0)", C::Cyan},
      {"Ödeme tipi 0 kabul edildi. Fişte ödeme şekli ne yazıyor (NAKİT mi)?", C::Green},
      {"[7] Fişi kapat", C::Cyan},
      {"Bitti. Bu ekranın tamamını ve fişte yazanları (ödeme NAKİT mi) Talvoren'e iletin. "
       "Cihazda açık fiş kaldıysa cihazdan iptal edin.",
       C::Cyan},
      kEnter,
  });
  EXPECT_FALSE(onScreen("  [1] ")) << "code 5 stays off the screen";
  EXPECT_FALSE(onScreen("  [4] "));
}

TEST_F(ConsoleModeTest, AdimClosesTheEmptyReceiptWhenAllSeventyFiveAreRefused) {
  expectConnectionTest();
  std::vector<Row> rows = {{Tags::msgREQ_RcptBegin, {{"DocumentType", "0"}}},
                           {Tags::msgREQ_GetVatRates},
                           {Tags::msgREQ_GetDepList}};
  for (std::size_t n = 1; n <= 75; ++n) {
    rows.push_back(refused(Tags::msgREQ_DoTran, variantFields(n), n == 75 ? "0002" : "0005"));
  }
  rows.push_back({Tags::msgREQ_DoPayment, kZeroCash});
  rows.push_back({Tags::msgREQ_ReceiptEnd});
  expectRows(rows);
  const auto start = clock.now();
  EXPECT_EQ(0, runMode("adim", {"E", ""}));
  EXPECT_EQ(clock.now() - start, 74 * 200ms) << "no pause after the last variant";
  expectScreen({
      {"  [75] ProcessType=01 DepartmentId=1 Amount=1,00 -> 2 açıklama 2", C::Grey},
      {"ÖZET:", C::Cyan},
      {"  5: 74 değer", C::Grey},
      {"  2: 75", C::Grey},
      {"[İ3a] Boş fişi kapatmak için 0 TL nakit", C::Cyan},
      {"[İ3] Boş fişi kapat", C::Cyan},
      {"Ürün satırı yazılamadı; boş fiş iptal edildi. Bu ekranın TAMAMINI Talvoren'e iletin "
       "(özellikle Q1/Q2 satırları).",
       C::Yellow},
      kEnter,
  });
  EXPECT_FALSE(onScreen("ÇALIŞAN"));
}

TEST_F(ConsoleModeTest, AdimRetriesABusyRegisterThreeTimesFourSecondsApart) {
  expectConnectionTest();
  for (int i = 0; i < 4; ++i) {
    expectRows({refused(Tags::msgREQ_RcptBegin, {{"DocumentType", "0"}}, "0208")});
  }
  const auto start = clock.now();
  EXPECT_EQ(0, runMode("adim", {"E", ""}));
  EXPECT_EQ(clock.now() - start, 12s);
  const Line busy{"Cihaz meşgul olabilir (fiş basıyor); 4 sn bekleyip yeniden deneniyor…",
                  C::Yellow};
  expectScreen({{"[4] Fiş başlat (belge tipi 0)", C::Cyan},
                busy,
                {"[4-2] Fiş başlat (belge tipi 0, tekrar)", C::Cyan},
                busy,
                {"[4-3] Fiş başlat (belge tipi 0, tekrar)", C::Cyan},
                busy,
                {"[4-4] Fiş başlat (belge tipi 0, tekrar)", C::Cyan},
                {"Fiş açılamadı; deneme durdu. Bu ekranı Talvoren'e iletin.", C::Yellow},
                kEnter});
}

TEST_F(ConsoleModeTest, AdimLogsInAndEndsWhenAnOpenReceiptWillNotClose) {
  expectConnectionTest(status("3", "3"));
  expectRows({
      {Tags::msgREQ_CashierLogin, {{"CashierId", "7"}, {"CashierPwd", "pw"}}},
      {Tags::msgREQ_ChangeEcrMode, {{"EcrMode", "2"}}},
      refused(Tags::msgREQ_ReceiptEnd, {}, "0010"),
      {Tags::msgREQ_DoPayment, kZeroCash},
      refused(Tags::msgREQ_ReceiptEnd, {}, "0010"),
      ping("2", "3"),
  });
  EXPECT_EQ(0, runMode("adim", {"7", "pw", ""}));
  EXPECT_EQ(3, console.reads) << "no question after the receipt stayed open";
  expectScreen({
      {"[2] Kasiyer girişi", C::Cyan},
      {"[3] Satış konumuna geç", C::Cyan},
      {"Cihazda açık fiş var; otomatik iptal ediliyor.", C::Yellow},
      {"[İ1] Açık fişi kapat", C::Cyan},
      {"[İ2a] 0 TL nakit", C::Cyan},
      {"[İ2] Açık fişi kapat", C::Cyan},
      {"Fiş durumu: fiş durumu 3", C::Cyan},
      {"Fiş kapatılamadı; bu ekranı Talvoren'e iletin.", C::Yellow},
      kEnter,
  });
}

}  // namespace
}  // namespace dravok::kopru::testing
