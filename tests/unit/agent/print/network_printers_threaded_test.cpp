// Network receipt printers against a fake one: how each status reads, when a job is refused
// before anything is sent, what a fault during the receipt makes of the reply, and jobs to one
// printer taking turns.
#include "agent/print/network_printers.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/unit/agent/print/fake_printer.h"

namespace dravok::print {
namespace {

using testing::FakePrinter;

// Port 9100 is the raw printing port; the entries without a port further down are expected to end
// up on it as well.
const NetworkAddress kAddress{"192.168.1.50", 9100};
// Starts with ESC @ and ends in a newline, so a write cut after 5 bytes leaves exactly ESC @ T O
// P.
const std::string kReceipt = "\x1b@TOPLAM 25,00\n";

// Reads the bytes against 0x12, the two fixed bits (1 and 4) of an idle answer. In the first
// answer 0x1A adds bit 3, off line. In the cause 0x16 adds bit 2 (cover), 0x32 bit 5 (paper end)
// and 0x52 bit 6 (error). In the paper answer 0x72 adds 0x60 (paper end) and 0x1E adds 0x0C (near
// end). The rows also fix precedence: an open cover beats missing paper, and off line beats paper
// running low.
TEST(PrinterStatusBytes, EachAnswerOfTheThreeRequestsReadsAsItsStatus) {
  const struct {
    const char* what;
    std::uint8_t printer;
    // nullopt stands for a request that got no answer; the printer byte is not optional, since
    // without it there is no status to read.
    std::optional<std::uint8_t> cause, paper;
    PrinterStatus status;
  } cases[] = {
      {"all clear", 0x12, 0x12, 0x12, PrinterStatus::ready},
      {"a drawer open and the feed button held are no fault", 0x56, 0x1A, 0x12,
       PrinterStatus::ready},
      {"off line, nothing said why", 0x1A, 0x12, 0x12, PrinterStatus::offline},
      {"cover open", 0x1A, 0x16, 0x12, PrinterStatus::coverOpen},
      {"cover open and the paper out", 0x1A, 0x36, 0x72, PrinterStatus::coverOpen},
      {"stopped at the paper's end", 0x1A, 0x32, 0x12, PrinterStatus::paperOut},
      {"the paper end sensor", 0x1A, 0x12, 0x72, PrinterStatus::paperOut},
      {"the paper end sensor, on line", 0x12, 0x12, 0x60 | 0x12, PrinterStatus::paperOut},
      {"an error", 0x1A, 0x52, 0x12, PrinterStatus::error},
      {"paper near its end", 0x12, 0x12, 0x1E, PrinterStatus::paperLow},
      {"off line with paper near its end", 0x1A, 0x12, 0x1E, PrinterStatus::offline},
      {"only the first answered, on line", 0x12, std::nullopt, std::nullopt, PrinterStatus::ready},
      {"only the first answered, off line", 0x1A, std::nullopt, std::nullopt,
       PrinterStatus::offline},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusFromAnswers(c.printer, c.cause, c.paper), c.status) << c.what;
  }
  // 0x7E has each of the free bits 2, 3, 5 and 6 set and still counts: those carry the status, and
  // only the four fixed bits decide whether a byte is an answer.
  for (const int byte : {0x12, 0x1A, 0x16, 0x72, 0x7E}) EXPECT_TRUE(isStatusAnswer(byte)) << byte;
  // Bit 7 or bit 0 set, or bit 1 or 4 clear: no answer to a status request.
  for (const int byte : {0x00, 0xFF, 0x13, 0x92, 0x10, 0x02, int{'A'}, int{'\n'}}) {
    // Text fails on the same fixed bits: 'A' is 0x41 with bit 0 set, and '\n' is 0x0A with bit 4
    // clear.
    EXPECT_FALSE(isStatusAnswer(byte)) << byte;
  }
}

// One job against one scripted printer: what it answers, and what the report and the bytes
// received must then be.
struct JobCase {
  const char* what;
  // Keyed by the number in the DLE EOT request: 1 the printer, 2 the cause of being off line, 4
  // the paper sensor. A missing key is a request left unanswered.
  std::map<int, std::optional<std::uint8_t>> answers;
  unsigned httpStatus;
  std::string message;  // "%s" is the printer's name
  // nullopt when nothing usable was answered, which is not the same as off line: such a job is
  // still printed.
  std::optional<PrinterStatus> status;
  bool printed;  // the receipt's bytes reached the printer
};

// Fills in the name at the first "%s" only; text without one, such as the empty message of a clean
// print, comes back unchanged.
std::string named(std::string text) {
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, "Mutfak");
  return text;
}

// The refusals are 503 with no receipt byte sent, so the whole job can be sent again. Paper near
// its end is only a warning: the job prints with 200 and the message goes along with it.
TEST(NetworkPrinterJobs, ThePrinterIsAskedFirstAndAJobItCannotPrintIsNeverSent) {
  const std::vector<JobCase> cases = {
      {"ready", {{1, 0x12}, {2, 0x12}, {4, 0x12}}, 200, "", PrinterStatus::ready, true},
      {"paper near its end",
       {{1, 0x12}, {2, 0x12}, {4, 0x1E}},
       200,
       "Yazıcının kağıdı bitmek üzere: %s",
       PrinterStatus::paperLow,
       true},
      {"paper out",
       {{1, 0x1A}, {2, 0x32}, {4, 0x72}},
       503,
       "Yazıcının kağıdı bitti: %s",
       PrinterStatus::paperOut,
       false},
      {"cover open",
       {{1, 0x1A}, {2, 0x16}, {4, 0x12}},
       503,
       "Yazıcının kapağı açık: %s",
       PrinterStatus::coverOpen,
       false},
      {"off line",
       {{1, 0x1A}, {2, 0x12}, {4, 0x12}},
       503,
       "Yazıcı çevrim dışı: %s",
       PrinterStatus::offline,
       false},
      {"an error",
       {{1, 0x1A}, {2, 0x52}, {4, 0x12}},
       503,
       "Yazıcı hata bildiriyor: %s",
       PrinterStatus::error,
       false},
      // Many cheap printers never answer: they print as before, without status.
      {"silent", {}, 200, "", std::nullopt, true},
      {"garbage", {{1, 'A'}, {2, 'B'}, {4, 'C'}}, 200, "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fake for each case, because the connections and requests counted below must belong to
    // this one job.
    FakePrinter printer;
    printer.state.answers = c.answers;
    NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
    const PrintReport report = printers.send(printers.printers()[0], kReceipt);
    EXPECT_EQ(report.httpStatus, c.httpStatus);
    EXPECT_EQ(report.message, named(c.message));
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(printer.received(), c.printed ? kReceipt : "");
    EXPECT_EQ(printer.connections(), 1) << "one connection per job";
    // Asked again after the receipt only when it answered before.
    const auto asked = printer.requests();
    const bool answers = c.status.has_value();
    // Twice means once before and once after the receipt. The garbage case expects one: 'A' is no
    // status answer, so the printer counts as silent and is not asked again.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "DLE EOT 1"), answers && c.printed ? 2 : 1);
  }
}

// The fake's answers before the receipt are left as they are, and only those after it change, so
// each job passes the first check and meets its fault once the bytes are out.
TEST(NetworkPrinterJobs, AFaultDuringTheReceiptIsNeverAnsweredOk) {
  const struct {
    const char* what;
    // An empty map is silence. After a printer has answered once, silence reads as off line,
    // whereas silence from the start is accepted as a printer without status.
    std::map<int, std::optional<std::uint8_t>> after;
    std::string word;
  } cases[] = {
      {"the paper ran out", {{1, 0x1A}, {2, 0x32}, {4, 0x72}}, "kağıt bitti"},
      {"the cover was opened", {{1, 0x1A}, {2, 0x16}, {4, 0x12}}, "kapak açık"},
      {"it went silent", {}, "çevrim dışı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePrinter printer;
    printer.state.answersAfterReceipt = c.after;
    NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
    const PrintReport report = printers.send(printers.printers()[0], kReceipt);
    // 500 rather than 503, because the receipt has already gone out and may be partly on paper.
    EXPECT_EQ(report.httpStatus, 500u);
    EXPECT_EQ(report.message, "Fiş yazdırılırken yazıcıda sorun çıktı (" + c.word +
                                  "): Mutfak. Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.");
    EXPECT_EQ(printer.received(), kReceipt);
  }
}

// The two failures differ in what may be on paper: a refused connection leaves nothing and gives
// 503, a broken write may leave a partial receipt and gives 500.
TEST(NetworkPrinterJobs, NoConnectionOrAWriteCutShortIsNoReceipt) {
  {
    FakePrinter printer;
    printer.state.refuses = true;
    NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
    const PrintReport report = printers.send(printers.printers()[0], kReceipt);
    EXPECT_EQ(report.httpStatus, 503u);
    EXPECT_EQ(report.message, "Yazıcıya ulaşılamadı: Mutfak");
    EXPECT_EQ(report.status, PrinterStatus::unreachable);
  }
  {
    FakePrinter printer;
    printer.state.cutAfter = 5;
    NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
    const PrintReport report = printers.send(printers.printers()[0], kReceipt);
    EXPECT_EQ(report.httpStatus, 500u);
    EXPECT_EQ(report.message,
              "Fiş yazıcıya tam gönderilemedi: Mutfak. Fiş eksik çıkmış olabilir; yazıcıyı kontrol "
              "edin.");
    EXPECT_EQ(printer.received(), kReceipt.substr(0, 5));
  }
}

TEST(NetworkPrinterJobs, AnAnswerThatComesLateIsNeverTakenForAnotherRequestsAnswer) {
  FakePrinter printer;
  // The offline cause "stopped at the paper's end" comes one read late: read as the paper
  // sensor's answer, it would stop a printer that can print.
  printer.state.answers = {{1, 0x12}, {2, 0x32}, {4, 0x12}};
  // Holds the numbers of the requests answered one read late. A late 0x32 shares bit 5 with 0x72,
  // the sensor's answer for no paper, so the reader has to tell by order, not by the byte, whose
  // answer it is.
  printer.state.late = {2};
  NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
  const PrintReport report = printers.send(printers.printers()[0], kReceipt);
  EXPECT_EQ(report.httpStatus, 200u) << report.message;
  EXPECT_EQ(printer.received(), kReceipt);
  // A printer whose first answer is late counts as one that does not answer.
  FakePrinter slow;
  // These answers say off line and out of paper, yet the job prints, because none of them arrives
  // in time to count.
  slow.state.answers = {{1, 0x1A}, {2, 0x32}, {4, 0x72}};
  slow.state.late = {1, 2, 4};
  NetworkPrinters slowOnes({{"Mutfak", kAddress}}, slow);
  EXPECT_EQ(slowOnes.send(slowOnes.printers()[0], kReceipt).httpStatus, 200u);
  const auto asked = slow.requests();
  // Once the first request goes unanswered, requests 2 and 4 are not sent, nor is the check after
  // the receipt.
  EXPECT_EQ(asked, std::vector<std::string>{"DLE EOT 1"});
}

TEST(NetworkPrinterJobs, JobsToOnePrinterTakeTurns) {
  FakePrinter printer;
  // Keeps each job at the printer long enough for the two threads to overlap if nothing made them
  // wait.
  printer.state.slowJob = std::chrono::milliseconds(50);
  NetworkPrinters printers({{"Mutfak", kAddress}}, printer);
  // Each job is a run of one letter, so a single byte of the other job inside it shows up in the
  // comparison.
  const std::string first(200, 'a');
  const std::string second(200, 'b');
  std::thread one(
      [&] { EXPECT_EQ(printers.send(printers.printers()[0], first).httpStatus, 200u); });
  std::thread two(
      [&] { EXPECT_EQ(printers.send(printers.printers()[0], second).httpStatus, 200u); });
  one.join();
  two.join();
  EXPECT_EQ(printer.mostAtOnce(), 1) << "two connections to one printer at once";
  const std::string got = printer.received();
  // Which thread goes first is not fixed, so both orders are right; only a mixture fails.
  EXPECT_TRUE(got == first + second || got == second + first) << "interleaved: " << got;
}

TEST(NetworkPrinterList, EveryPrinterIsAskedAtOnceAndABusyOneSaysWhatItSaidLast) {
  FakePrinter ready;
  FakePrinter paperOut;
  paperOut.state.answers = {{1, 0x1A}, {2, 0x32}, {4, 0x72}};
  FakePrinter gone;
  gone.state.refuses = true;
  FakePrinter silent;
  // Connects but answers nothing, which must read as unknown, while the printer that refuses the
  // connection reads as unreachable.
  silent.state.answers = {};
  // Each printer is reached through its own fake: one connector that picks by host.
  struct ByHost final : PrinterConnector {
    // Pointers to the fakes above, not owned here. A host missing from the map makes at() throw.
    std::map<std::string, FakePrinter*> printers;
    Result<std::unique_ptr<PrinterLink>> connect(const NetworkAddress& a,
                                                 std::chrono::milliseconds limit) override {
      return printers.at(a.host)->connect(a, limit);
    }
  } connector;
  connector.printers = {{"a", &ready}, {"b", &paperOut}, {"c", &gone}, {"d", &silent}};
  NetworkPrinters printers({{"Hazır", {"a", 9100}},
                            {"Kağıtsız", {"b", 9100}},
                            {"Kapalı", {"c", 9100}},
                            {"Sessiz", {"d", 9100}}},
                           connector);
  // Statuses come back in the order the printers were given, so a caller can pair them by index.
  EXPECT_EQ(printers.statuses(),
            (std::vector<PrinterStatus>{PrinterStatus::ready, PrinterStatus::paperOut,
                                        PrinterStatus::unreachable, PrinterStatus::unknown}));
  // The list's own connections ask and go; no receipt bytes.
  EXPECT_EQ(ready.received(), "");
}

// Two of eight entries hold. The others fail on a URL scheme, a space before the port, a UNC path,
// a bracketed IPv6 address, a port above 65535, and a name that differs from an earlier one only
// in case.
TEST(NetworkPrinterSettings, AnEntryWhoseAddressDoesNotReadIsSkippedAndTheRestHold) {
  std::vector<std::string> skipped;
  const auto printers = networkPrintersOf({{"Mutfak", "192.168.1.50"},
                                           {"Bar", "bar.local:9101"},
                                           {"Kötü", "http://192.168.1.9"},
                                           {"Boşluk", "192.168.1.9 9100"},
                                           {"UNC", R"(\\sunucu\yazici)"},
                                           {"IPv6", "[::1]:9100"},
                                           {"Port", "192.168.1.9:70000"},
                                           {"mutfak", "10.0.0.2"}},
                                          [&](std::string_view why) { skipped.emplace_back(why); });
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].name, "Mutfak");
  // The entry gave no port, so 9100 was filled in.
  EXPECT_EQ(addressText(printers[0].address), "192.168.1.50:9100");
  EXPECT_EQ(addressText(printers[1].address), "bar.local:9101");
  // One call for each entry skipped, in the order of the settings, which is why front and back
  // below are the URL and the repeated name.
  EXPECT_EQ(skipped.size(), 6u);
  EXPECT_EQ(skipped.back(), "mutfak: bu ad bir kez daha verilmiş");
  EXPECT_EQ(skipped.front(), "Kötü: adres okunamadı (http://192.168.1.9)");
}

}  // namespace
}  // namespace dravok::print
