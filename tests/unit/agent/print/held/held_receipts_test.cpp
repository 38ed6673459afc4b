// Receipts held for their printer, through the routes, over a fake network printer, a fake
// spooler, a folder in memory and the test's own clocks: refused now and printed once when the
// printer is back, in the order held, never after their time, never twice, across a restart.
#include "agent/print/held/held_receipts.h"

#include <gtest/gtest.h>

#include "agent/print/print_desk.h"
#include "agent/print/print_routes.h"
#include "tests/unit/agent/print/held/fake_held_folder.h"
#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/journal/fake_journal_file.h"

namespace dravok::print::held {
namespace {

using namespace std::chrono_literals;
using link::testing::Answers;

// The keys are the n of DLE EOT n. Assigning one of these two maps to kitchen.state.answers is how
// a test puts the paper in or takes it out.
const Answers kReady{{1, 0x12}, {2, 0x12}, {4, 0x12}};
const Answers kPaperOut{{1, 0x1A}, {2, 0x32}, {4, 0x72}};
constexpr std::int64_t kStart = 1'800'000'000;  // 2027-01-15T08:00:00Z

// The text and printer name go into the JSON unescaped, so they must hold no quotes or
// backslashes. The default hold of 600 seconds makes a receipt held at kStart last until 08:10:00.
std::string job(const std::string& text, const std::string& printer = "Mutfak",
                int holdSeconds = 600) {
  return R"({"printer":")" + printer + R"(","hold_seconds":)" + std::to_string(holdSeconds) +
         R"(,"lines":[{"t":")" + text + R"("}]})";
}

// A till whose printers, folder and journal outlive the agent: start() is the agent starting
// (again).
struct Till {
  // The kitchen printer begins without paper, so a first job for "Mutfak" is refused and held
  // unless the test changes the answers. "Kasa" is a spooler queue and goes another way.
  Till() {
    spooler.queues = {u"Kasa"};
    kitchen.state.answers = kPaperOut;
    start();
  }
  // Called again, it replaces the journal, the desk, the held receipts and the routes, while the
  // folder, the journal's file, the printers and both clocks stay. That is what a restart leaves
  // behind. Each object is built on those made before it, so the order counts.
  void start() {
    journal = std::make_unique<keyed::PrintJournal>(keyed::PrintJournalOptions{.file = file});
    prints = std::make_unique<keyed::KeyedPrints>(*journal);
    PrintPlaces places{spooler, network, lastReceipt, clock, prints.get()};
    desk = std::make_unique<PrintDesk>(places);
    held = std::make_unique<HeldReceipts>(
        folder, *desk,
        HeldReceipts::Options{.now = [this] { return now; },
                              .clock = &clock,
                              .log = [this](std::string_view line) { logs.emplace_back(line); },
                              .keyed = prints.get()});
    held->load();
    // Can only be set now: the held receipts need the desk, and the desk is made from places. The
    // routes are added after this so that they get it.
    places.held = held.get();
    // Starts empty, since the routes of an earlier start were made with objects that have been
    // replaced.
    router = http::Router();
    addPrintRoutes(router, places);
  }
  // Serves the request directly on the router, with no socket, and returns the finished reply. An
  // empty key sends no Idempotency-Key header at all.
  http::Reply call(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& key = "") {
    http::Request r;
    r.method = method;
    r.path = path;
    r.target = path;
    if (!key.empty()) r.headers.emplace_back("Idempotency-Key", key);
    r.body = std::make_shared<http::StringBody>(body);
    http::Reply reply;
    router.serve(r, reply);
    return reply;
  }
  // Time passes by `d` on both clocks, then a round.
  void later(std::chrono::milliseconds d) {
    clock.advance(d);
    // Only whole seconds reach the wall time: later(250ms) moves the clock but adds 0 here, so
    // receipts do not near their end in tests that step this way.
    now += std::chrono::duration_cast<std::chrono::seconds>(d).count();
    held->tick();
  }
  // Counts the text in the raw bytes the kitchen printer took, so it works for plain ASCII short
  // enough to stay on one row. Receipts for the "Kasa" queue do not show here.
  std::size_t printed(const std::string& text) const {
    const std::string got = kitchen.received();
    std::size_t n = 0;
    for (auto at = got.find(text); at != std::string::npos; at = got.find(text, at + 1)) ++n;
    return n;
  }
  // DLE EOT 1 stands for one whole question about the printer's state; counting the other requests
  // too would count a question several times.
  std::size_t asked() const {
    const auto requests = kitchen.requests();
    return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), "DLE EOT 1"));
  }
  std::string firstId() { return held->list().at(0).id; }

  std::int64_t now = kStart;
  // Declared before the printers because members are built in this order and both kitchen and
  // network are given the clock.
  dravok::testing::FakeClock clock;
  link::FakeSpooler spooler;
  link::testing::FakePrinter kitchen{clock};
  link::DirectPrinters network{{link::testing::networkPrinter("Mutfak", kitchen)}, {}, clock};
  LastReceipt lastReceipt;
  testing::FakeHeldFolder folder;
  std::shared_ptr<journal::testing::FakeJournalFile> file =
      std::make_shared<journal::testing::FakeJournalFile>();
  // These four are destroyed in reverse order, so the held receipts go before the desk and the
  // keyed prints they were given.
  std::unique_ptr<keyed::PrintJournal> journal;
  std::unique_ptr<keyed::KeyedPrints> prints;
  std::unique_ptr<PrintDesk> desk;
  std::unique_ptr<HeldReceipts> held;
  http::Router router;
  std::vector<std::string> logs;
};

TEST(HeldReceipts, ARefusedReceiptIsKeptAndPrintsOnceWhenItsPrinterIsBack) {
  Till till;
  const auto r = till.call("POST", "/print", job("Lahmacun"));
  EXPECT_EQ(r.status, 202u);
  const std::string id = till.firstId();
  // The reply still carries the refusal and its reason; "held" adds the id and the end of the
  // hold, 08:00:00 plus 600 seconds.
  EXPECT_EQ(r.body, "{\"error\":\"Yazıcının kağıdı bitti: Mutfak\",\"held\":{\"id\":\"" + id +
                        "\",\"until\":\"2027-01-15T08:10:00Z\"},\"ok\":false,\"printer_status\":"
                        "\"paper_out\"}\n");
  EXPECT_EQ(till.printed("Lahmacun"), 0u);
  EXPECT_EQ(till.call("GET", "/print/held").body,
            "{\"held\":[{\"first_line\":\"Lahmacun\",\"id\":\"" + id +
                "\",\"printer\":\"Mutfak\",\"since\":\"2027-01-15T08:00:00Z\",\"until\":"
                "\"2027-01-15T08:10:00Z\",\"why\":\"Yazıcının kağıdı bitti: Mutfak\"}],"
                "\"ok\":true}\n");
  till.later(2s);
  EXPECT_EQ(till.printed("Lahmacun"), 0u) << "still out of paper";
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Lahmacun"), 1u);
  EXPECT_TRUE(till.held->list().empty());
  // The stored copy has to go as well, or the next start would find the receipt again.
  EXPECT_TRUE(till.folder.files.empty());
  till.later(10s);
  EXPECT_EQ(till.printed("Lahmacun"), 1u);
  // Without "hold_seconds", a refusal is a refusal, as always.
  till.kitchen.state.answers = kPaperOut;
  EXPECT_EQ(till.call("POST", "/print", R"({"printer":"Mutfak","lines":[{"t":"Su"}]})").status,
            503u);
  EXPECT_TRUE(till.held->list().empty());
}

TEST(HeldReceipts, ThePrinterIsAskedEveryTwoSecondsForAllItsReceiptsAndTheyPrintInOrder) {
  Till till;
  for (const char* text : {"Bir", "Iki", "Uc"}) {
    ASSERT_EQ(till.call("POST", "/print", job(text)).status, 202u);
  }
  // Taken after the three posts, since each of them has already asked the printer.
  const std::size_t before = till.asked();
  for (int i = 0; i < 40; ++i) till.later(250ms);  // ten seconds of rounds
  // Five questions (once a round of 2 s), each DLE EOT 1 once: not one per receipt.
  EXPECT_EQ(till.asked() - before, 5u);
  till.kitchen.state.answers = kReady;
  till.later(2s);
  const std::string got = till.kitchen.received();
  // Without this a missing "Uc" would pass the order check below, as npos is greater than any
  // position.
  ASSERT_NE(got.find("Uc"), std::string::npos);
  EXPECT_LT(got.find("Bir"), got.find("Iki"));
  EXPECT_LT(got.find("Iki"), got.find("Uc"));
  // Nothing waits: the printer is not asked any more.
  const std::size_t after = till.asked();
  for (int i = 0; i < 40; ++i) till.later(250ms);
  EXPECT_EQ(till.asked(), after);
}

TEST(HeldReceipts, AReceiptWhoseTimeHasPassedIsDroppedAndNeverPrinted) {
  Till till;
  ASSERT_EQ(till.call("POST", "/print", job("Eski siparis", "Mutfak", 60), "k-1").status, 202u);
  // One second past the hold of 60. The printer gets its paper only afterwards, so a receipt
  // printed now could only be an expired one.
  till.later(61s);
  EXPECT_TRUE(till.held->list().empty());
  EXPECT_TRUE(till.folder.files.empty());
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Eski siparis"), 0u);
  EXPECT_NE(std::find(till.logs.begin(), till.logs.end(),
                      "bekleyen fişin süresi doldu, yazdırılmadı (Mutfak): Eski siparis"),
            till.logs.end());
  // Its key says so, and a repeat prints nothing.
  const auto r = till.call("POST", "/print", job("Eski siparis", "Mutfak", 60), "k-1");
  EXPECT_EQ(r.status, 410u);
  EXPECT_EQ(till.printed("Eski siparis"), 0u);
}

TEST(HeldReceipts, HeldReceiptsOutliveTheAgentAndOneCutShortIsNotPrintedAgainByItself) {
  Till till;
  ASSERT_EQ(till.call("POST", "/print", job("Kalir")).status, 202u);
  // The agent starts again: the receipt is there, and prints once the printer can.
  till.start();
  ASSERT_EQ(till.held->list().size(), 1u);
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Kalir"), 1u);

  // Killed as a held receipt was going out: the next start finds it so and leaves it to the
  // cashier.
  till.kitchen.state.answers = kPaperOut;
  ASSERT_EQ(till.call("POST", "/print", job("Yarim")).status, 202u);
  const std::string id = till.firstId();
  auto receipt = decodeHeld(till.folder.files.at(id));
  ASSERT_TRUE(receipt);
  // Writes into the folder what an agent killed in mid-print would leave: the same receipt, marked
  // as sending. The next start reads it from there.
  receipt->state = HeldReceipt::State::sending;
  till.folder.files[id] = encodeHeld(*receipt);
  till.start();
  // With the printer ready, only the receipt's state can keep it from printing.
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Yarim"), 0u);
  ASSERT_EQ(till.held->list().size(), 1u);
  EXPECT_EQ(till.held->list()[0].why,
            "Nimbrel bu fişi yazdırırken kapandı; yazdırılıp yazdırılmadığı bilinmiyor.");
  // Asked for, it prints.
  EXPECT_EQ(till.call("POST", "/print/held/" + id).status, 200u);
  EXPECT_EQ(till.printed("Yarim"), 1u);
  EXPECT_TRUE(till.held->list().empty());
}

TEST(HeldReceipts, OneIsPrintedOrDiscardedWhenAsked) {
  Till till;
  ASSERT_EQ(till.call("POST", "/print", job("Tek")).status, 202u);
  const std::string id = till.firstId();
  // Asking by hand does not force a print: without paper it answers 503 with the reason, and the
  // receipt stays held for a later try.
  const auto notNow = till.call("POST", "/print/held/" + id);
  EXPECT_EQ(notNow.status, 503u);
  EXPECT_EQ(notNow.body,
            "{\"error\":\"Yazıcının kağıdı bitti: Mutfak\",\"ok\":false,\"printer_status\":"
            "\"paper_out\"}\n");
  EXPECT_EQ(till.held->list().size(), 1u);
  const auto none = till.call("DELETE", "/print/held/yok");
  EXPECT_EQ(none.status, 404u);
  EXPECT_EQ(none.body, "{\"error\":\"Bu numarayla bekleyen fiş yok: yok\",\"ok\":false}\n");
  EXPECT_EQ(till.call("GET", "/print/held/" + id).status, 405u);
  EXPECT_EQ(till.call("DELETE", "/print/held/" + id).status, 200u);
  EXPECT_TRUE(till.held->list().empty());
  // The printer is ready only after the receipt was discarded, so a later round would print it if
  // anything were left.
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Tek"), 0u);
  EXPECT_EQ(till.call("POST", "/print/held/" + id).status, 404u);
}

TEST(HeldReceipts, AKeyedReceiptHeldAnswersWhereItIsAndPrintsOnce) {
  Till till;
  const auto first = till.call("POST", "/print", job("Anahtarli"), "k-2");
  ASSERT_EQ(first.status, 202u);
  // While the first is still held, the repeat gets its 202 again and adds no second receipt.
  const auto again = till.call("POST", "/print", job("Anahtarli"), "k-2");
  EXPECT_EQ(again.status, 202u);
  EXPECT_NE(again.body.find("\"replayed\":true"), std::string::npos) << again.body;
  EXPECT_EQ(till.held->list().size(), 1u) << "held once";
  till.kitchen.state.answers = kReady;
  till.later(2s);
  EXPECT_EQ(till.printed("Anahtarli"), 1u);
  // The key follows the receipt to its end: once a round has printed it, the repeat answers with
  // success instead of "held".
  EXPECT_EQ(till.call("POST", "/print", job("Anahtarli"), "k-2").body,
            "{\"ok\":true,\"replayed\":true}\n");
  EXPECT_EQ(till.printed("Anahtarli"), 1u);
}

TEST(HeldReceipts, ASpoolerQueueThatCannotPrintIsAskedEveryTenSeconds) {
  Till till;
  constexpr std::uint32_t kPaperOutStatus = 0x10;  // PRINTER_STATUS_PAPER_OUT
  till.spooler.queueStatuses["Kasa"] = kPaperOutStatus;
  const auto r = till.call("POST", "/print", job("Kasa fisi", "Kasa"));
  EXPECT_EQ(r.status, 202u) << r.body;
  EXPECT_TRUE(till.spooler.documents.empty());
  // The queue is well again from here on, yet the round after 5 s must not notice; only the second
  // step reaches the 10 s.
  till.spooler.queueStatuses.clear();
  till.later(5s);
  EXPECT_TRUE(till.spooler.documents.empty()) << "asked every 10 s";
  till.later(5s);
  ASSERT_EQ(till.spooler.documents.size(), 1u);
  EXPECT_NE(till.spooler.documents[0].bytes.find("Kasa fisi"), std::string::npos);
  // Without "hold_seconds", a queue is not asked first: the spooler takes the job, as always.
  till.spooler.queueStatuses["Kasa"] = kPaperOutStatus;
  EXPECT_EQ(till.call("POST", "/print", R"({"printer":"Kasa","lines":[{"t":"x"}]})").status, 200u);
}

TEST(HeldReceipts, AHoldThatCannotBeKeptLeavesTheRefusalAndABadTimeIsRefused) {
  Till till;
  // Fails each write to the folder from the first on. A receipt that cannot be stored would be
  // lost at a restart, so the caller gets the plain 503 and not a 202.
  till.folder.failures.failFrom("write", 1, Error{"Diskte yer yok."});
  const auto r = till.call("POST", "/print", job("Kalamaz"));
  EXPECT_EQ(r.status, 503u);
  EXPECT_TRUE(till.held->list().empty());
  // 86,401 is one second past the longest hold allowed, a day; -5 lies below the shortest, 1.
  for (const int seconds : {-5, 86'401}) {
    const auto bad = till.call("POST", "/print", job("x", "Mutfak", seconds));
    EXPECT_EQ(bad.status, 400u) << seconds;
    EXPECT_EQ(bad.body,
              "{\"error\":\"“hold_seconds” 1 ile 86400 arasında olmalı\",\"ok\":false}\n");
  }
}

}  // namespace
}  // namespace dravok::print::held

namespace dravok::print::held {
namespace {

// While another copy of the agent tries to take over, this one neither prints nor drops a held
// receipt: both would, twice.
TEST(HeldReceipts, PausedRoundsLeaveEveryReceiptToTheOtherCopy) {
  Till till;
  // Held for 5 seconds, against 600 for the next one, so the 10 seconds that pass during the pause
  // outlast this receipt only.
  ASSERT_EQ(till.call("POST", "/print", job("Lahmacun", "Mutfak", 5)).status, 202u);
  ASSERT_EQ(till.call("POST", "/print", job("Ayran")).status, 202u);
  EXPECT_FALSE(till.held->printing());
  const std::size_t askedBefore = till.asked();
  till.held->pauseRounds();
  till.kitchen.state.answers = kReady;
  till.later(10s);
  EXPECT_EQ(till.printed("Ayran"), 0u);
  EXPECT_EQ(till.held->count(), 2u) << "not even the one past its time is dropped";
  EXPECT_EQ(till.asked(), askedBefore) << "nor is its printer asked";
  till.held->resumeRounds();
  // One second is enough: the printer was last asked 11 seconds ago, so its 2 s wait is long over.
  // The same round drops the expired receipt and prints the other.
  till.later(1s);
  EXPECT_EQ(till.printed("Ayran"), 1u);
  EXPECT_EQ(till.printed("Lahmacun"), 0u);
  EXPECT_EQ(till.held->count(), 0u);
}

}  // namespace
}  // namespace dravok::print::held
