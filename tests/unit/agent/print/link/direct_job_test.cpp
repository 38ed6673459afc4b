// One job to a printer reached directly, against a fake network printer on a clock of the test's
// own: how each status reads, when a job is refused before anything is sent, what a fault
// during the receipt makes of the reply, answers that come late or twice, and a slow printer
// that goes on taking its receipt.
#include "agent/print/link/direct_job.h"
#include "agent/print/print_routes.h"

#include <gtest/gtest.h>

#include "agent/print/escpos.h"
#include "agent/printer/status_answers.h"
#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::link {
namespace {

using dravok::testing::FakeClock;
using testing::Answers;
using testing::FakePrinter;

const std::string kReceipt = "\x1b@TOPLAM 25,00\n";
const Answers kPaperOut{{1, 0x1A}, {2, 0x32}, {4, 0x72}};
const Answers kCoverOpen{{1, 0x1A}, {2, 0x16}, {4, 0x12}};

struct JobRun {
  DirectJobOutcome outcome;
  std::vector<std::string> asked;
  std::string received;
};

// The job to a printer in `state`, over one connection of its own.
JobRun runJob(FakeClock& clock, const testing::FakePrinterState& state, const JobBytes& job,
              DirectTimes times = {}) {
  FakePrinter printer(clock);
  printer.state = state;
  auto link = printer.connect(times.connect);
  EXPECT_TRUE(link);
  JobRun run{runDirectJob(**link, clock, times, job, "Mutfak"), {}, {}};
  run.asked = printer.requests();
  run.received = printer.received();
  return run;
}

std::size_t count(const std::vector<std::string>& asked, const std::string& what) {
  return static_cast<std::size_t>(std::count(asked.begin(), asked.end(), what));
}

// A kitchen order of `lines` lines as the builder makes it, its line ends the breaks.
Receipt kitchenOrder(int lines) {
  PrintJob job;
  job.printer = "Mutfak";
  job.codepage = 13;
  job.cut = true;
  for (int i = 0; i < lines; ++i) {
    job.lines.push_back(
        {.text = "Masa 12  Lahmacun x" + std::to_string(i) + "  acısız, bol yeşillik"});
  }
  return buildReceipt(job);
}

TEST(DirectPrinterJobs, ThePrinterIsAskedFirstAndAJobItCannotPrintIsNeverSent) {
  const struct {
    const char* what;
    Answers answers;
    unsigned httpStatus;
    std::string message;  // "%s" is the printer's name
    std::optional<printer::PrinterStatus> status;
    bool printed;  // the receipt's bytes reached the printer
  } cases[] = {
      {"ready", {{1, 0x12}, {2, 0x12}, {4, 0x12}}, 200, "", printer::PrinterStatus::ready, true},
      {"paper near its end",
       {{1, 0x12}, {2, 0x12}, {4, 0x1E}},
       200,
       "Yazıcının kağıdı bitmek üzere: Mutfak",
       printer::PrinterStatus::paperLow,
       true},
      {"paper out", kPaperOut, 503, "Yazıcının kağıdı bitti: Mutfak",
       printer::PrinterStatus::paperOut, false},
      {"cover open", kCoverOpen, 503, "Yazıcının kapağı açık: Mutfak",
       printer::PrinterStatus::coverOpen, false},
      {"off line",
       {{1, 0x1A}, {2, 0x12}, {4, 0x12}},
       503,
       "Yazıcı çevrim dışı: Mutfak",
       printer::PrinterStatus::offline,
       false},
      {"an error",
       {{1, 0x1A}, {2, 0x52}, {4, 0x12}},
       503,
       "Yazıcı hata bildiriyor: Mutfak",
       printer::PrinterStatus::error,
       false},
      // Many cheap printers never answer: they print as before, without status.
      {"silent", {}, 200, "", std::nullopt, true},
      {"garbage", {{1, 'A'}, {2, 'B'}, {4, 'C'}}, 200, "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    testing::FakePrinterState state;
    state.answers = c.answers;
    const JobRun run = runJob(clock, state, {kReceipt});
    EXPECT_EQ(replyStatus(run.outcome.report.outcome), c.httpStatus);
    EXPECT_EQ(run.outcome.report.message, c.message);
    EXPECT_EQ(run.outcome.report.status, c.status);
    EXPECT_EQ(run.received, c.printed ? kReceipt : "");
    // Asked again after the receipt only when it answered before.
    const bool answers = c.status.has_value();
    EXPECT_EQ(count(run.asked, "DLE EOT 1"), answers && c.printed ? 2u : 1u);
    EXPECT_EQ(count(run.asked, "DLE EOT 4"), answers && c.printed ? 2u : 1u);
  }
}

TEST(DirectPrinterJobs, AFaultDuringTheReceiptIsNeverAnsweredOk) {
  const struct {
    const char* what;
    Answers after;
    unsigned httpStatus;
    std::string message;
    printer::PrinterStatus status;
  } cases[] = {
      {"the paper ran out", kPaperOut, 500,
       "Fiş yazdırılırken yazıcıda sorun çıktı (kağıt bitti): Mutfak. Fiş eksik çıkmış olabilir; "
       "yazıcıyı kontrol edin.",
       printer::PrinterStatus::paperOut},
      {"the cover was opened", kCoverOpen, 500,
       "Fiş yazdırılırken yazıcıda sorun çıktı (kapak açık): Mutfak. Fiş eksik çıkmış olabilir; "
       "yazıcıyı kontrol edin.",
       printer::PrinterStatus::coverOpen},
      // Silent after the receipt: nobody knows how it came out, and the reply says so.
      {"it went silent",
       {},
       500,
       "Fiş yazıcıya gönderildi, ancak yazıcı sonra durumunu bildirmedi: Mutfak. Fişin tam çıkıp "
       "çıkmadığına bakın.",
       printer::PrinterStatus::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    testing::FakePrinterState state;
    state.answersAfterReceipt = c.after;
    const JobRun run = runJob(clock, state, {kReceipt});
    EXPECT_EQ(replyStatus(run.outcome.report.outcome), c.httpStatus);
    EXPECT_EQ(run.outcome.report.message, c.message);
    EXPECT_EQ(run.outcome.report.status, c.status);
    EXPECT_EQ(run.received, kReceipt);
  }
}

TEST(DirectPrinterJobs, AnAnswerThatComesLateIsStillItsOwnQuestionsAnswer) {
  // A Wi-Fi printer in power save answers DLE EOT 2 0.6 s late, then runs out of paper during
  // the receipt: the late answer is not taken for the first one after the receipt.
  FakeClock clock;
  testing::FakePrinterState state;
  state.lateBy = {{2, std::chrono::milliseconds(600)}};
  state.answersAfterReceipt = kPaperOut;
  const JobRun paperOut = runJob(clock, state, {kReceipt});
  EXPECT_EQ(replyStatus(paperOut.outcome.report.outcome), 500u) << paperOut.outcome.report.message;
  EXPECT_EQ(paperOut.outcome.report.status, printer::PrinterStatus::paperOut);
  EXPECT_EQ(paperOut.received, kReceipt);

  // The same printer with its paper in prints.
  state.answersAfterReceipt.reset();
  const JobRun ready = runJob(clock, state, {kReceipt});
  EXPECT_EQ(replyStatus(ready.outcome.report.outcome), 200u) << ready.outcome.report.message;
  EXPECT_EQ(ready.outcome.report.status, printer::PrinterStatus::ready);

  // A printer whose first answer is late counts as one that does not answer.
  testing::FakePrinterState slow;
  slow.answers = kPaperOut;
  slow.lateBy = {{1, std::chrono::milliseconds(600)},
                 {2, std::chrono::milliseconds(600)},
                 {4, std::chrono::milliseconds(600)}};
  const JobRun unanswered = runJob(clock, slow, {kReceipt});
  EXPECT_EQ(replyStatus(unanswered.outcome.report.outcome), 200u);
  EXPECT_EQ(unanswered.asked, (std::vector<std::string>{"DLE EOT 1", "DLE EOT 2", "DLE EOT 4"}));
}

TEST(DirectPrinterJobs, AnswersThatCannotBeMatchedToTheirQuestionsAreNoStatus) {
  // Every answer twice: which is whose cannot be told, and the reply does not guess.
  FakeClock clock;
  testing::FakePrinterState state;
  state.answersTwice = true;
  const JobRun run = runJob(clock, state, {kReceipt});
  EXPECT_EQ(replyStatus(run.outcome.report.outcome), 500u);
  EXPECT_EQ(run.outcome.report.status, printer::PrinterStatus::unknown);
  EXPECT_EQ(run.received, kReceipt);

  // Answers to some questions only: the answers after the receipt cannot be told apart from
  // late ones before it.
  testing::FakePrinterState partial;
  partial.answers = {{1, 0x12}, {2, 0x12}};
  partial.answersAfterReceipt = Answers{{1, 0x12}, {2, 0x16}};
  const JobRun some = runJob(clock, partial, {kReceipt});
  EXPECT_EQ(replyStatus(some.outcome.report.outcome), 500u);
  EXPECT_EQ(some.outcome.report.status, printer::PrinterStatus::unknown);

  // Automatic Status Back blocks among the answers are set aside.
  printer::StatusAnswers answers;
  const auto first = answers.ask(1), second = answers.ask(2), third = answers.ask(4);
  answers.take(std::string("\x14\x00\x00\x0f", 4) + "\x12\x16" + "\x10\x00\x0f\x00" + "\x12");
  EXPECT_FALSE(answers.confused());
  EXPECT_EQ(answers.status(first, second, third), printer::PrinterStatus::coverOpen);
}

TEST(DirectPrinterJobs, ASlowPrinterThatGoesOnTakingItsReceiptIsNotCalledBroken) {
  // An impact printer takes a 150-line kitchen order at 500 bytes a second: about 16 s, far
  // beyond the wait for one answer, but it never stops.
  const Receipt order = kitchenOrder(150);
  ASSERT_GT(order.bytes.size(), 7000u);
  FakeClock clock;
  testing::FakePrinterState state;
  state.takesPerSecond = 500;
  const JobRun run = runJob(clock, state, {order.bytes, order.breaks});
  EXPECT_EQ(replyStatus(run.outcome.report.outcome), 200u) << run.outcome.report.message;
  EXPECT_EQ(run.outcome.report.status, printer::PrinterStatus::ready);
  EXPECT_EQ(run.received, order.bytes);
  // Its progress was followed by questions at line ends along the way.
  EXPECT_GT(count(run.asked, "DLE EOT 1"), 10u);
  EXPECT_GT(clock.now().time_since_epoch(), std::chrono::seconds(14));

  // A receipt that takes longer than the write limit to take in (300 kB of pictures at 20 kB a
  // second), while it goes on being taken.
  testing::FakePrinterState steady;
  steady.takesPerSecond = 20'000;
  const std::string pictures(300'000, '\x55');
  std::vector<std::size_t> bands;
  for (std::size_t at = 18'432; at < pictures.size(); at += 18'432) bands.push_back(at);
  const JobRun longRun = runJob(clock, steady, {pictures, bands});
  EXPECT_EQ(replyStatus(longRun.outcome.report.outcome), 200u) << longRun.outcome.report.message;
  EXPECT_EQ(longRun.received, pictures);
}

TEST(DirectPrinterJobs, APrinterThatStopsDuringTheReceiptIsToldApartFromASlowOne) {
  const Receipt order = kitchenOrder(150);
  {
    // It stops taking bytes half way and says nothing more: not printed for sure.
    FakeClock clock;
    testing::FakePrinterState state;
    state.takesPerSecond = 2000;
    state.stopsAt = order.bytes.size() / 2;
    const JobRun run = runJob(clock, state, {order.bytes, order.breaks});
    EXPECT_EQ(replyStatus(run.outcome.report.outcome), 500u);
    EXPECT_EQ(run.outcome.report.status, printer::PrinterStatus::unknown);
  }
  {
    // It runs out of paper half way: it says so in an answer along the way, and the rest of
    // the receipt is not sent.
    FakeClock clock;
    testing::FakePrinterState state;
    state.answersAfterReceipt = kPaperOut;
    const JobRun run = runJob(clock, state, {order.bytes, order.breaks});
    EXPECT_EQ(replyStatus(run.outcome.report.outcome), 500u);
    EXPECT_EQ(run.outcome.report.status, printer::PrinterStatus::paperOut);
    EXPECT_LT(run.received.size(), order.bytes.size());
    EXPECT_EQ(run.received, order.bytes.substr(0, run.received.size()));
  }
}

TEST(DirectPrinterJobs, APrinterThatHoldsItsNextAnswerUntilTheLastIsAcknowledgedIsNotWaitedOn) {
  // Its stack sends each answer alone and the next only once the last is acknowledged: asked
  // DLE EOT 1, 2 and 4 together, it would hold two answers before and two after the receipt
  // until the agent's system acknowledged on its own. Each fault still reads as before.
  const Receipt order = kitchenOrder(20);
  const struct {
    const char* what;
    Answers before;
    std::optional<Answers> after;
    unsigned httpStatus;
    std::optional<printer::PrinterStatus> status;
  } cases[] = {
      {"ready", {{1, 0x12}, {2, 0x12}, {4, 0x12}}, {}, 200, printer::PrinterStatus::ready},
      {"paper near its end",
       {{1, 0x12}, {2, 0x12}, {4, 0x1E}},
       {},
       200,
       printer::PrinterStatus::paperLow},
      {"cover open", kCoverOpen, {}, 503, printer::PrinterStatus::coverOpen},
      {"paper out during the receipt",
       {{1, 0x12}, {2, 0x12}, {4, 0x12}},
       kPaperOut,
       500,
       printer::PrinterStatus::paperOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    FakePrinter printer(clock);
    printer.state.answers = c.before;
    printer.state.answersAfterReceipt = c.after;
    printer.state.holdsAnswersUntilAcknowledged = true;
    auto link = printer.connect(DirectTimes{}.connect);
    ASSERT_TRUE(link);
    const DirectJobOutcome outcome =
        runDirectJob(**link, clock, DirectTimes{}, {order.bytes, order.breaks}, "Mutfak");
    EXPECT_EQ(replyStatus(outcome.report.outcome), c.httpStatus) << outcome.report.message;
    EXPECT_EQ(outcome.report.status, c.status);
    EXPECT_EQ(printer.answersHeldForAcknowledgement(), 0);
  }

  // The printer's status alone (the list, the drawer's watch) is not waited on either.
  FakeClock clock;
  FakePrinter printer(clock);
  printer.state.holdsAnswersUntilAcknowledged = true;
  auto link = printer.connect(DirectTimes{}.connect);
  ASSERT_TRUE(link);
  const auto look = askStatus(**link, clock, DirectTimes{}.answer);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->status, printer::PrinterStatus::ready);
  EXPECT_EQ(printer.answersHeldForAcknowledgement(), 0);
}

TEST(DirectPrinterJobs, AWriteCutShortIsNoReceipt) {
  FakeClock clock;
  testing::FakePrinterState state;
  state.cutAfter = 5;
  const JobRun run = runJob(clock, state, {kReceipt});
  EXPECT_EQ(replyStatus(run.outcome.report.outcome), 500u);
  EXPECT_EQ(run.outcome.report.message,
            "Fiş yazıcıya tam gönderilemedi: Mutfak. Fiş eksik çıkmış olabilir; yazıcıyı kontrol "
            "edin.");
  EXPECT_EQ(run.received, kReceipt.substr(0, 5));
}

}  // namespace
}  // namespace dravok::print::link
