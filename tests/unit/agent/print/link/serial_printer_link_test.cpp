// Jobs to a printer on a serial port, through the serial port fake and a clock of the test's own:
// the same asking before and after the receipt, the same refusals and faults as a network
// printer's, the questions that follow a long receipt, a line that stops taking bytes, a port
// another program holds, and the printer's status asked alone.
#include <gtest/gtest.h>

#include "agent/print/escpos.h"
#include "agent/print/link/direct_printers.h"
#include "agent/print/print_routes.h"
#include "tests/unit/agent/print/link/fake_serial_printer.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::link {
namespace {

using dravok::testing::FakeClock;
using testing::FakeSerialPrinter;
using testing::SerialAnswers;

const std::string kReceipt = "\x1b@TOPLAM 25,00\n";
const SerialAnswers kReady{{1, 0x12}, {2, 0x12}, {4, 0x12}};
const SerialAnswers kPaperOut{{1, 0x1A}, {2, 0x32}, {4, 0x72}};

std::size_t count(const std::vector<std::string>& asked, const std::string& what) {
  return static_cast<std::size_t>(std::count(asked.begin(), asked.end(), what));
}

TEST(SerialPrinterJobs, AJobOnTheSerialPortIsAskedAndAnsweredAsANetworkPrintersIs) {
  const struct {
    const char* what;
    SerialAnswers answers;
    std::optional<SerialAnswers> after;
    std::size_t takesAtMost;
    bool portHeld;  // another program has the port
    unsigned httpStatus;
    std::string message;
    std::optional<printer::PrinterStatus> status;
    std::string received;
    std::size_t asked;  // the times it was asked DLE EOT 1
  } cases[] = {
      {"ready", kReady, {}, SIZE_MAX, false, 200, "", printer::PrinterStatus::ready, kReceipt, 2},
      {"out of paper: nothing is sent",
       kPaperOut,
       {},
       SIZE_MAX,
       false,
       503,
       "Yazıcının kağıdı bitti: Kasa",
       printer::PrinterStatus::paperOut,
       "",
       1},
      {"the paper runs out during the receipt", kReady, kPaperOut, SIZE_MAX, false, 500,
       "Fiş yazdırılırken yazıcıda sorun çıktı (kağıt bitti): Kasa. Fiş eksik çıkmış olabilir; "
       "yazıcıyı kontrol edin.",
       printer::PrinterStatus::paperOut, kReceipt, 2},
      // A printer without status prints as before: no question goes with its bytes.
      {"it says nothing", {}, {}, SIZE_MAX, false, 200, "", std::nullopt, kReceipt, 1},
      // The line is held after five bytes and never let go: no receipt.
      {"the write stalls",
       kReady,
       {},
       5,
       false,
       500,
       "Fiş yazıcıya tam gönderilemedi: Kasa. Fiş eksik çıkmış olabilir; yazıcıyı kontrol edin.",
       std::nullopt,
       kReceipt.substr(0, 5),
       1},
      {"the port is held by another program",
       kReady,
       {},
       SIZE_MAX,
       true,
       503,
       "Yazıcıya ulaşılamadı: Kasa",
       printer::PrinterStatus::unreachable,
       "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    FakeSerialPrinter fake(clock);
    fake.answers = c.answers;
    fake.answersAfterReceipt = c.after;
    fake.takesAtMost = c.takesAtMost;
    if (c.portHeld) fake.port.failures.failFrom("open", 1, Error{"Access is denied.", 5});
    DirectPrinters printers({fake.printer("Kasa")}, {}, clock);
    const PrintReport report = printers.send(printers.printers()[0], {kReceipt});
    EXPECT_EQ(replyStatus(report.outcome), c.httpStatus);
    EXPECT_EQ(report.message, c.message);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(fake.received(), c.received);
    EXPECT_EQ(count(fake.requests(), "DLE EOT 1"), c.asked);
    EXPECT_EQ(count(fake.requests(), "DLE EOT 4"), c.asked);
    EXPECT_EQ(fake.port.openNow, 0) << "the port is left open";
    if (c.portHeld) {
      // The log says why the printer could not be reached.
      EXPECT_EQ(report.cause(),
                "Yazıcıya ulaşılamadı: Kasa (COM4 açılamadı: port başka bir program tarafından "
                "kullanılıyor)");
      EXPECT_TRUE(fake.port.writes.empty());
    }
  }
}

TEST(SerialPrinterJobs, ThePortOpensWithThePrintersLineSettings) {
  FakeClock clock;
  FakeSerialPrinter fake(clock);
  DirectPrinters printers({fake.printer("Kasa", {.port = "COM4",
                                                 .baud = 19200,
                                                 .bits = 0,
                                                 .parity = "E",
                                                 .stop = 2,
                                                 .flow = serial::Flow::xonXoff})},
                          {}, clock);
  EXPECT_EQ(replyStatus(printers.send(printers.printers()[0], {kReceipt}).outcome), 200u);
  EXPECT_EQ(fake.port.path, "\\\\.\\COM4");
  EXPECT_EQ(fake.port.written.BaudRate, 19200u);
  EXPECT_EQ(fake.port.written.ByteSize, 8);  // the default for what is left out
  EXPECT_EQ(fake.port.written.Parity, 2);
  EXPECT_EQ(fake.port.written.StopBits, 2);
  EXPECT_EQ(fake.port.written.Flags, 0x1113u);
  // A receipt's writes are given the stall limit, not the scale's half second.
  EXPECT_EQ(fake.port.timeouts.WriteTotalTimeoutConstant, 10000u);
}

TEST(SerialPrinterJobs, ALongReceiptIsFollowedByQuestionsAndStopsWhenThePaperRunsOut) {
  PrintJob job;
  job.printer = "Kasa";
  job.codepage = 13;
  job.cut = true;
  for (int i = 0; i < 150; ++i) {
    job.lines.push_back({.text = "Ekmek x" + std::to_string(i) + "          12,50"});
  }
  const Receipt receipt = buildReceipt(job);
  ASSERT_GT(receipt.bytes.size(), 4000u);
  {
    FakeClock clock;
    FakeSerialPrinter fake(clock);
    DirectPrinters printers({fake.printer("Kasa")}, {}, clock);
    const PrintReport report =
        printers.send(printers.printers()[0], {receipt.bytes, receipt.breaks});
    EXPECT_EQ(replyStatus(report.outcome), 200u) << report.message;
    EXPECT_EQ(fake.received(), receipt.bytes);
    EXPECT_GT(count(fake.requests(), "DLE EOT 1"), 10u);
  }
  {
    // Out of paper half way: an answer along the way says so, and the rest is not sent.
    FakeClock clock;
    FakeSerialPrinter fake(clock);
    fake.answersAfterReceipt = kPaperOut;
    DirectPrinters printers({fake.printer("Kasa")}, {}, clock);
    const PrintReport report =
        printers.send(printers.printers()[0], {receipt.bytes, receipt.breaks});
    EXPECT_EQ(replyStatus(report.outcome), 500u);
    EXPECT_EQ(report.status, printer::PrinterStatus::paperOut);
    EXPECT_LT(fake.received().size(), receipt.bytes.size());
    EXPECT_EQ(fake.received(), receipt.bytes.substr(0, fake.received().size()));
  }
}

TEST(SerialPrinterStatus, ThePrinterAskedAloneSaysHowItIsAndPrintsNothing) {
  const struct {
    const char* what;
    SerialAnswers answers;
    bool portMissing;
    printer::PrinterStatus status;
  } cases[] = {
      {"ready", kReady, false, printer::PrinterStatus::ready},
      {"out of paper", kPaperOut, false, printer::PrinterStatus::paperOut},
      {"silent", {}, false, printer::PrinterStatus::unknown},
      {"its port is gone", kReady, true, printer::PrinterStatus::unreachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    FakeSerialPrinter fake(clock);
    fake.answers = c.answers;
    if (c.portMissing) {
      fake.port.failures.failFrom("open", 1, Error{"The system cannot find the file.", 2});
    }
    DirectPrinters printers({fake.printer("Kasa")}, {}, clock);
    EXPECT_EQ(printers.statusNow(printers.printers()[0]), c.status);
    EXPECT_EQ(fake.received(), "");
    EXPECT_EQ(fake.port.openNow, 0);
  }
}

}  // namespace
}  // namespace dravok::print::link
