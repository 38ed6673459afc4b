// Printers reached directly against fake network ones: the status bytes, jobs to one printer
// taking turns (whatever names it has), the bound on the jobs that wait for a printer, and the
// list asking every printer at once.
#include "agent/print/link/direct_printers.h"
#include "agent/print/print_routes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/common/eventually.h"

namespace dravok::print::link {
namespace {

using dravok::testing::eventually;
using testing::FakePrinter;
using testing::networkPrinter;

// Runs DirectPrinters against in-process fakes and checks both what each caller is told and what
// the printer saw. A job goes from send through the fake's connect to a Link, whose write stores
// the receipt bytes; the outcome comes back as a 200 or 503 reply. networkPrinter keeps only a
// non-owning pointer, so each fake is declared before the DirectPrinters that uses it. Tests with
// sender threads join them before the fakes go out of scope.
const std::string kReceipt = "\x1b@TOPLAM 25,00\n";

TEST(PrinterStatusBytes, EachAnswerOfTheThreeRequestsReadsAsItsStatus) {
  const struct {
    const char* what;
    // The answer to the first request. Its 0x08 bit is the off-line one: 0x12 is on line, 0x1A
    // (0x12 + 0x08) off line, and 0x56 is still on line because that bit is clear.
    std::uint8_t printer;
    // Answers to the second and third requests; nullopt is a request that got no answer. With both
    // missing, the first byte alone decides between ready and offline.
    std::optional<std::uint8_t> cause, paper;
    // Several bits can be set at once, so the rows also fix precedence: cause 0x36 carries cover
    // (0x04) and paper (0x20) and must read as coverOpen, while 0x32 without the cover bit reads
    // as paperOut.
    printer::PrinterStatus status;
  } cases[] = {
      {"all clear", 0x12, 0x12, 0x12, printer::PrinterStatus::ready},
      {"a drawer open and the feed button held are no fault", 0x56, 0x1A, 0x12,
       printer::PrinterStatus::ready},
      {"off line, nothing said why", 0x1A, 0x12, 0x12, printer::PrinterStatus::offline},
      {"cover open", 0x1A, 0x16, 0x12, printer::PrinterStatus::coverOpen},
      {"cover open and the paper out", 0x1A, 0x36, 0x72, printer::PrinterStatus::coverOpen},
      {"stopped at the paper's end", 0x1A, 0x32, 0x12, printer::PrinterStatus::paperOut},
      {"the paper end sensor", 0x1A, 0x12, 0x72, printer::PrinterStatus::paperOut},
      {"the paper end sensor, on line", 0x12, 0x12, 0x60 | 0x12, printer::PrinterStatus::paperOut},
      {"an error", 0x1A, 0x52, 0x12, printer::PrinterStatus::error},
      {"paper near its end", 0x12, 0x12, 0x1E, printer::PrinterStatus::paperLow},
      {"off line with paper near its end", 0x1A, 0x12, 0x1E, printer::PrinterStatus::offline},
      {"only the first answered, on line", 0x12, std::nullopt, std::nullopt,
       printer::PrinterStatus::ready},
      {"only the first answered, off line", 0x1A, std::nullopt, std::nullopt,
       printer::PrinterStatus::offline},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer::statusFromAnswers(c.printer, c.cause, c.paper), c.status) << c.what;
  }
  // Each of these leaves 0x12 under the mask 0x93, the four fixed bits; for example 0x7E & 0x93 is
  // 0x12. The other four bits are free to carry state.
  for (const int byte : {0x12, 0x1A, 0x16, 0x72, 0x7E})
    EXPECT_TRUE(printer::isStatusAnswer(byte)) << byte;
  // Bit 7 or bit 0 set, or bit 1 or 4 clear: no answer to a status request.
  for (const int byte : {0x00, 0xFF, 0x13, 0x92, 0x10, 0x02, int{'A'}, int{'\n'}}) {
    EXPECT_FALSE(printer::isStatusAnswer(byte)) << byte;
  }
}

TEST(DirectPrinterJobs, JobsToOnePrinterTakeTurns) {
  FakePrinter printer;
  // The fake sleeps without holding its lock, so a second connection made too early would get in
  // and be counted instead of being hidden by the fake itself.
  printer.state.slowJob = std::chrono::milliseconds(50);
  DirectPrinters printers({networkPrinter("Mutfak", printer)});
  // One repeated letter per job makes any mixing of the two visible in the received bytes.
  const std::string first(200, 'a');
  const std::string second(200, 'b');
  std::thread one([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[0], {first}).outcome), 200u);
  });
  std::thread two([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[0], {second}).outcome), 200u);
  });
  one.join();
  two.join();
  // Counts links open together, and a link counts until it is destroyed: a job must close its
  // connection before the next one connects.
  EXPECT_EQ(printer.mostAtOnce(), 1) << "two connections to one printer at once";
  const std::string got = printer.received();
  // Either thread may get the first turn, so both orders pass.
  EXPECT_TRUE(got == first + second || got == second + first) << "interleaved: " << got;
}

TEST(DirectPrinterJobs, TwoNamesOfOneAddressAreOnePrinter) {
  FakePrinter printer;
  printer.state.slowJob = std::chrono::milliseconds(50);
  // The entries differ only in name. If turns were kept per name, both jobs could be connected
  // during the 50 ms write and the count would reach 2.
  DirectPrinters printers({networkPrinter("Mutfak", printer, "192.168.1.50:9100"),
                           networkPrinter("Bar", printer, "192.168.1.50:9100")});
  std::thread one([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[0], {kReceipt}).outcome), 200u);
  });
  std::thread two([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[1], {kReceipt}).outcome), 200u);
  });
  one.join();
  two.join();
  EXPECT_EQ(printer.mostAtOnce(), 1) << "two connections to one printer at once";
}

// A receipt the test holds at the printer until it lets it go.
struct HeldReceipt {
  std::mutex mutex;
  std::condition_variable changed;
  // Neither flag is ever reset: after one release, later receipts pass straight through hold.
  bool held = false, letGo = false;

  void hold() {
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    // Waiting gives up the mutex so isHeld and release can get in. The predicate also covers a
    // release that came before the hold.
    changed.wait(lock, [&] { return letGo; });
  }
  void release() {
    std::lock_guard lock(mutex);
    letGo = true;
    changed.notify_all();
  }
  bool isHeld() {
    std::lock_guard lock(mutex);
    return held;
  }
};

TEST(DirectPrinterJobs, OneSlowPrinterHoldsFewJobsAndNoneForLong) {
  const std::string busy =
      "Yazıcı meşgul: Mutfak. Önceki fişler yazdırılıyor; biraz sonra yeniden deneyin.";
  {
    // Beyond the jobs that may wait, one more is refused at once.
    FakePrinter printer;
    HeldReceipt gate;
    printer.state.duringReceipt = [&] { gate.hold(); };
    DirectPrinters printers({networkPrinter("Mutfak", printer)});
    const DirectPrinter& kitchen = printers.printers()[0];
    std::vector<std::thread> jobs;
    std::atomic<int> printed = 0;
    // One job printing plus the most that may wait, so the printer's places are exactly full.
    for (std::size_t i = 0; i < 1 + kMostWaitingJobs; ++i) {
      jobs.emplace_back(
          [&] { printed += replyStatus(printers.send(kitchen, {kReceipt}).outcome) == 200; });
    }
    // All jobs must be counted before the next send. Otherwise that send could take a place
    // itself, and one of the threads would be refused instead.
    EXPECT_TRUE(eventually([&] { return printers.jobsAt(kitchen) == 1 + kMostWaitingJobs; }));
    const PrintReport refused = printers.send(kitchen, {kReceipt});
    EXPECT_EQ(replyStatus(refused.outcome), 503u);
    EXPECT_EQ(refused.message, busy);
    // Must come before the joins: the printing job stays in hold until the gate opens.
    gate.release();
    for (auto& t : jobs) t.join();
    EXPECT_EQ(printed, static_cast<int>(1 + kMostWaitingJobs));
    // Finished and refused jobs alike must give their places back.
    EXPECT_EQ(printers.jobsAt(kitchen), 0u);
  }
  {
    // A job that cannot have its turn in time is refused while the one before it still prints.
    FakePrinter printer;
    HeldReceipt gate;
    printer.state.duringReceipt = [&] { gate.hold(); };
    DirectTimes times;
    // Short enough that the second job gives up while the gate is still closed.
    times.turn = std::chrono::milliseconds(100);
    DirectPrinters printers({networkPrinter("Mutfak", printer)}, times);
    const DirectPrinter& kitchen = printers.printers()[0];
    std::thread first(
        [&] { EXPECT_EQ(replyStatus(printers.send(kitchen, {kReceipt}).outcome), 200u); });
    // Without this wait the second send could reach the printer first and block this thread in
    // hold, with nobody left to release it.
    EXPECT_TRUE(eventually([&] { return gate.isHeld(); }));
    const PrintReport late = printers.send(kitchen, {kReceipt});
    EXPECT_EQ(replyStatus(late.outcome), 503u);
    EXPECT_EQ(late.message, busy);
    // Only the printing job is still counted; the late one has left the queue.
    EXPECT_EQ(printers.jobsAt(kitchen), 1u);
    gate.release();
    first.join();
  }
}

TEST(DirectPrinterJobs, APrinterThatRefusesTheConnectionIsUnreachable) {
  FakePrinter printer;
  printer.state.refuses = true;
  DirectPrinters printers({networkPrinter("Mutfak", printer)});
  const PrintReport report = printers.send(printers.printers()[0], {kReceipt});
  EXPECT_EQ(replyStatus(report.outcome), 503u);
  EXPECT_EQ(report.message, "Yazıcıya ulaşılamadı: Mutfak");
  // A busy printer also replies 503, so the message and status are what tell the two apart.
  EXPECT_EQ(report.status, printer::PrinterStatus::unreachable);
}

TEST(DirectPrinterList, EveryPrinterIsAskedAtOnceAndABusyOneSaysWhatItSaidLast) {
  FakePrinter ready;
  FakePrinter paperOut;
  // Off line with the paper bits set in both other answers, which reads as paperOut.
  paperOut.state.answers = {{1, 0x1A}, {2, 0x32}, {4, 0x72}};
  FakePrinter gone;
  gone.state.refuses = true;
  FakePrinter silent;
  // With no answers it still accepts the connection, hence unknown rather than unreachable.
  silent.state.answers = {};
  // Each printer is reached through its own fake.
  DirectPrinters printers(
      {networkPrinter("Hazır", ready, "a:9100"), networkPrinter("Kağıtsız", paperOut, "b:9100"),
       networkPrinter("Kapalı", gone, "c:9100"), networkPrinter("Sessiz", silent, "d:9100")});
  // Statuses come back in the order the printers were given.
  EXPECT_EQ(printers.statuses(),
            (std::vector<printer::PrinterStatus>{
                printer::PrinterStatus::ready, printer::PrinterStatus::paperOut,
                printer::PrinterStatus::unreachable, printer::PrinterStatus::unknown}));
  // The list's own connections ask and go; no receipt bytes.
  EXPECT_EQ(ready.received(), "");
}

}  // namespace
}  // namespace dravok::print::link
