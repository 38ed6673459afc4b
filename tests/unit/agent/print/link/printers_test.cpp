/*
 * Runs raw printing, queue listing, default lookup, job following and queue status against a
 * FakeSpooler, which logs the spooler calls as text and can fail a chosen use of one. Most tests
 * compare that log as well as the result, so the order of calls and the release of handles are
 * part of what is checked. Each case builds its own fake, because the log and the failure settings
 * belong to the instance. Job following also takes a FakeClock, so its waiting is measured without
 * real delay.
 */
#include "agent/print/link/printers.h"
#include "agent/print/print_routes.h"

#include <gtest/gtest.h>

#include "common/system/win_error.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::link {
namespace {

using Calls = std::vector<std::string>;

// Carries the queue name, so only tests that print to "Kasa" can expect this entry.
const std::string kOpen = "OpenPrinterW(Kasa, null)";
// RAW is the data type under which the spooler passes bytes on unrendered; ESC/POS commands would
// not survive as commands otherwise.
const std::string kStartDoc = "StartDocPrinterW(1, Talvoren fiş, null, RAW)";
constexpr std::uint32_t kRpcUnavailable = 1722;

struct RawPrintCase {
  const char* what;
  std::string failCall;  // its first use fails; "" for none
  // The write call succeeds but takes fewer bytes than it was given, which is a different path
  // from a write that fails.
  bool shortWrite;
  std::string error;  // "" for success
  // The whole log in order, so an extra, missing or misplaced release fails the case.
  Calls calls;
};

// Releases mirror what was started, innermost first: page, document, handle. A step that itself
// failed is not ended, so a failed StartPagePrinter is followed by EndDocPrinter without
// EndPagePrinter. Once the bytes are written, a failing EndDocPrinter does not turn the result
// into an error.
TEST(RawPrint, ReleasesWhatWasStartedOnEveryPath) {
  constexpr std::uint32_t code = 1801;
  // Expected messages take the system's text from the same function as the code, so they do not
  // depend on how the system words the error.
  const std::string sys = winErrorText(code);
  const RawPrintCase cases[] = {
      {"success",
       "",
       false,
       "",
       {kOpen, kStartDoc, "StartPagePrinter", "WritePrinter(3)", "EndPagePrinter", "EndDocPrinter",
        "ClosePrinter"}},
      {"open fails: nothing to release",
       "OpenPrinterW",
       false,
       "yazıcı açılamadı (" + sys + ")",
       {kOpen}},
      {"document fails: close only",
       "StartDocPrinterW",
       false,
       "yazdırma başlatılamadı (" + sys + ")",
       {kOpen, kStartDoc, "ClosePrinter"}},
      {"page fails: end document, close",
       "StartPagePrinter",
       false,
       "sayfa başlatılamadı (" + sys + ")",
       {kOpen, kStartDoc, "StartPagePrinter", "EndDocPrinter", "ClosePrinter"}},
      {"write fails: end page, end document, close",
       "WritePrinter",
       false,
       "yazıcıya yazılamadı (" + sys + ")",
       {kOpen, kStartDoc, "StartPagePrinter", "WritePrinter(3)", "EndPagePrinter", "EndDocPrinter",
        "ClosePrinter"}},
      {"short write: end page, end document, close",
       "",
       true,
       "veri tam gönderilemedi",
       {kOpen, kStartDoc, "StartPagePrinter", "WritePrinter(3)", "EndPagePrinter", "EndDocPrinter",
        "ClosePrinter"}},
      {"failing releases are ignored",
       "EndDocPrinter",
       false,
       "",
       {kOpen, kStartDoc, "StartPagePrinter", "WritePrinter(3)", "EndPagePrinter", "EndDocPrinter",
        "ClosePrinter"}},
  };
  for (const auto& c : cases) {
    FakeSpooler sp;
    if (!c.failCall.empty()) sp.failures.fail(c.failCall, 1, code);
    sp.shortWrite = c.shortWrite;
    const auto st = rawPrint(sp, "Kasa", "Talvoren fiş", "abc");
    EXPECT_EQ(sp.calls, c.calls) << c.what;
    if (c.error.empty()) {
      EXPECT_TRUE(st.ok()) << c.what;
    } else {
      ASSERT_FALSE(st.ok()) << c.what;
      EXPECT_EQ(st.error().message, c.error) << c.what;
      // A short write has no failed call behind it, so its error carries code 0 and no system
      // text.
      EXPECT_EQ(st.error().code, c.shortWrite ? 0u : code) << c.what;
    }
  }
}

TEST(RawPrint, BytesArriveAsOneRawDocument) {
  FakeSpooler sp;
  // The length is given because the literal holds a NUL: without it the string would end after two
  // bytes. The 0xff is not valid UTF-8, so handling the data as text would show up too.
  const std::string bytes("\x1b\x40\x00\xff", 4);
  ASSERT_TRUE(rawPrint(sp, "Mutfak ğ", "Talvoren çekmece", bytes).ok());
  ASSERT_EQ(sp.documents.size(), 1u);
  EXPECT_EQ(sp.documents[0].printer, "Mutfak ğ");
  EXPECT_EQ(sp.documents[0].name, "Talvoren çekmece");
  EXPECT_EQ(sp.documents[0].bytes, bytes);
}

// With no bytes the write is skipped, yet the page and document are still opened and closed and
// the result is success.
TEST(RawPrint, EmptyDocumentIsStartedAndEndedWithoutWrite) {
  FakeSpooler sp;
  ASSERT_TRUE(rawPrint(sp, "Kasa", "Talvoren fiş", "").ok());
  EXPECT_EQ(sp.calls, (Calls{kOpen, kStartDoc, "StartPagePrinter", "EndPagePrinter",
                             "EndDocPrinter", "ClosePrinter"}));
}

TEST(RawPrint, NameWithNulIsRefusedBeforeAnyCall) {
  FakeSpooler sp;
  // The length 5 keeps the NUL inside the name. A C string call would read it as "Ka" and could
  // open another queue, so the name is refused before the spooler is touched.
  const auto st = rawPrint(sp, std::string("Ka\0sa", 5), "Talvoren fiş", "abc");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "invalid argument");
  EXPECT_TRUE(sp.calls.empty());
}

// Keeps the order of the list, so comparing the pairs checks the order of the queues as well.
std::vector<std::pair<std::string, bool>> names(const std::vector<PrinterInfo>& list) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& p : list) out.emplace_back(p.name, p.isDefault);
  return out;
}

// A failing size query reads the same as no printers: an empty list, no second enumeration and no
// question about the default.
TEST(ListPrinters, NoPrintersIsAnEmptyListEvenWhenTheFirstCallFails) {
  for (const bool firstFails : {false, true}) {
    FakeSpooler sp;
    if (firstFails) sp.failures.fail("EnumPrintersW", 1, kRpcUnavailable);
    const auto list = listPrinters(sp);
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(sp.calls, (Calls{"EnumPrintersW(6, null, 4, null, 0)"}));
  }
}

// Letter case is ignored beyond ASCII: "KASA ÇĞÜŞÖ" must mark "Kasa Çğüşö". A default that matches
// no listed queue marks nothing and is no error.
TEST(ListPrinters, DefaultMarkedIgnoringLetterCase) {
  struct Case {
    const char* what;
    std::optional<std::u16string> defaultName;
    std::vector<std::pair<std::string, bool>> expected;
  };
  const Case cases[] = {
      {"no default", std::nullopt, {{"Kasa Çğüşö", false}, {"Mutfak", false}, {"PDF", false}}},
      {"exact default", u"Mutfak", {{"Kasa Çğüşö", false}, {"Mutfak", true}, {"PDF", false}}},
      {"default in other letter case",
       u"KASA ÇĞÜŞÖ",
       {{"Kasa Çğüşö", true}, {"Mutfak", false}, {"PDF", false}}},
      {"default naming no listed queue",
       u"Başka",
       {{"Kasa Çğüşö", false}, {"Mutfak", false}, {"PDF", false}}},
  };
  for (const auto& c : cases) {
    FakeSpooler sp;
    sp.queues = {u"Kasa Çğüşö", u"Mutfak", u"PDF"};
    sp.defaultName = c.defaultName;
    const auto list = listPrinters(sp);
    ASSERT_TRUE(list.ok()) << c.what;
    EXPECT_EQ(names(*list), c.expected) << c.what;
  }
}

TEST(ListPrinters, CallsTheSpoolerTheDocumentedWay) {
  FakeSpooler sp;
  sp.queues = {u"A"};
  sp.defaultName.emplace(u"A");
  ASSERT_TRUE(listPrinters(sp).ok());
  // One record plus its name: "A" and its terminator are two UTF-16 units, hence 4 bytes. sizeof
  // is used because the record holds pointers, whose size differs between 32-bit and 64-bit
  // builds. The default printer's buffer is counted in units instead, hence 2 in the last call.
  const std::string size = std::to_string(sizeof(PrinterInfo4) + 4);
  EXPECT_EQ(sp.calls, (Calls{"EnumPrintersW(6, null, 4, null, 0)",
                             "EnumPrintersW(6, null, 4, buffer, " + size + ")",
                             "GetDefaultPrinterW(null, 0)", "GetDefaultPrinterW(buffer, 2)"}));
}

TEST(ListPrinters, LongNameIsCutTo1024Units) {
  FakeSpooler sp;
  // The short second name shows that cutting the first leaves the next record readable.
  sp.queues = {std::u16string(1500, u'Y'), u"B"};
  const auto list = listPrinters(sp);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, std::string(1024, 'Y'));
  EXPECT_EQ((*list)[1].name, "B");
}

TEST(ListPrinters, SecondEnumerationErrorIsReturnedWithoutPrefix) {
  FakeSpooler sp;
  sp.queues = {u"A"};
  // Use 1 is the size query, which succeeds here; only the fetch fails. Unlike a failing size
  // query, this is reported as an error.
  sp.failures.fail("EnumPrintersW", 2, 5u);
  const auto list = listPrinters(sp);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message, winErrorText(5));
  EXPECT_EQ(list.error().code, 5u);
}

TEST(ListPrinters, CountBeyondTheBufferIsNotRead) {
  FakeSpooler sp;
  sp.queues = {u"A", u"B"};
  // The spooler claims 1000 records while the buffer was sized for two, so reading must be bounded
  // by the buffer and not by the count alone.
  sp.reportedCount = 1000;
  const auto list = listPrinters(sp);
  ASSERT_TRUE(list.ok());
  // The buffer holds two records and their names, too short for a third record.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "A");
  EXPECT_EQ((*list)[1].name, "B");
}

// No default and a failed call both give "", so a caller cannot tell them apart.
TEST(DefaultPrinter, EmptyWhenNoneOrUnreadable) {
  FakeSpooler none;
  EXPECT_EQ(defaultPrinter(none), "");
  EXPECT_EQ(none.calls, (Calls{"GetDefaultPrinterW(null, 0)"}));

  // The size query or the fetch failing.
  for (const int occurrence : {1, 2}) {
    FakeSpooler failing;
    failing.defaultName = u"Kasa";
    failing.failures.fail("GetDefaultPrinterW", occurrence, kRpcUnavailable);
    EXPECT_EQ(defaultPrinter(failing), "") << occurrence;
    // Failing use 1 leaves one call and failing use 2 leaves two: the lookup stops at the first
    // failure and does not retry.
    EXPECT_EQ(failing.calls.size(), static_cast<std::size_t>(occurrence)) << occurrence;
  }

  FakeSpooler named;
  named.defaultName = u"Kasa yazıcısı";
  EXPECT_EQ(defaultPrinter(named), "Kasa yazıcısı");
}

// After the spooler took a document, the job is followed: what the spooler shows of it is the
// reply, and a job it no longer knows has printed.
TEST(FollowJob, TheSpoolersWordOnTheJobIsTheReply) {
  // Job statuses are bit masks: 0x40 | 0x10 is out of paper while still printing, and the paper
  // fault decides. In the case {0x8, 0x10, 0x10} three questions find the job still under way and
  // the fourth finds it gone, which gives 200.
  const struct {
    const char* what;
    std::vector<std::uint32_t> statuses;  // GetJobW's Status, in turn; then the job is gone
    unsigned httpStatus;
    std::string message;
    // Stays empty for a printed job: its success says nothing about the printer's own state.
    std::optional<printer::PrinterStatus> status;
  } cases[] = {
      {"gone at once", {}, 200, "", std::nullopt},
      {"spooling, printing, then gone", {0x8, 0x10, 0x10}, 200, "", std::nullopt},
      {"printed", {0x80}, 200, "", std::nullopt},
      {"complete", {0x1000}, 200, "", std::nullopt},
      {"paper out",
       {0x10, 0x40 | 0x10},
       500,
       "Yazıcının kağıdı bitti: Kasa",
       printer::PrinterStatus::paperOut},
      {"offline", {0x20}, 500, "Yazıcı çevrim dışı: Kasa", printer::PrinterStatus::offline},
      {"an error", {0x2}, 500, "Yazıcı hata bildiriyor: Kasa", printer::PrinterStatus::error},
      {"blocked", {0x200}, 500, "Yazıcı hata bildiriyor: Kasa", printer::PrinterStatus::error},
      {"the user is needed",
       {0x400},
       500,
       "Yazıcı hata bildiriyor: Kasa",
       printer::PrinterStatus::error},
      {"deleted",
       {0x100},
       500,
       "Fiş yazıcı kuyruğundan silindi: Kasa",
       printer::PrinterStatus::error},
      {"being deleted",
       {0x4},
       500,
       "Fiş yazıcı kuyruğundan silindi: Kasa",
       printer::PrinterStatus::error},
  };
  for (const auto& c : cases) {
    FakeSpooler sp;
    sp.jobStatuses = c.statuses;
    testing::FakeClock clock;
    const PrintReport report = followJob(sp, clock, "Kasa", 7);
    EXPECT_EQ(replyStatus(report.outcome), c.httpStatus) << c.what;
    EXPECT_EQ(report.message, c.message) << c.what;
    EXPECT_EQ(report.status, c.status) << c.what;
    EXPECT_EQ(sp.calls.back(), "ClosePrinter") << c.what << ": the handle is let go";
  }
}

TEST(FollowJob, AJobStillWaitingWhenTheTimeIsUpCountsAsPrinted) {
  FakeSpooler sp;
  // Must outlast the time limit: if the statuses ran out, the job would count as gone and be
  // printed for another reason. The check on the time slept tells the two apart, and also that the
  // last wait does not overshoot the limit.
  sp.jobStatuses = std::vector<std::uint32_t>(1000, 0x8);  // spooling, for ever
  testing::FakeClock clock;
  EXPECT_TRUE(followJob(sp, clock, "Kasa", 7).printed());
  EXPECT_EQ(clock.slept(), kJobFollowTime);
}

// Queue bits are not job bits: 0x10 is paper out here but printing for a job, and 0x400 is
// printing here but a call for the user there. The two tables must not be merged.
TEST(QueueStatus, EachSpoolerStatusReadsAsTheQueuesStatus) {
  const std::pair<std::uint32_t, printer::PrinterStatus> cases[] = {
      {0, printer::PrinterStatus::ready},
      {0x400, printer::PrinterStatus::ready},  // printing
      {0x10, printer::PrinterStatus::paperOut},
      {0x400000, printer::PrinterStatus::coverOpen},
      {0x80, printer::PrinterStatus::offline},
      {0x1, printer::PrinterStatus::offline},  // paused
      {0x1000, printer::PrinterStatus::offline},
      {0x2, printer::PrinterStatus::error},
      {0x8, printer::PrinterStatus::error},  // paper jam
  };
  for (const auto& [status, expected] : cases) {
    FakeSpooler sp;
    sp.queueStatuses = {{"Kasa", status}};
    EXPECT_EQ(queueStatus(sp, "Kasa"), expected) << status;
  }
  FakeSpooler failing;
  // Every use from the first on fails, so asking again could not help; the status is then unknown
  // rather than offline or error.
  failing.failures.failFrom("GetPrinterW", 1, 5u);
  EXPECT_EQ(queueStatus(failing, "Kasa"), printer::PrinterStatus::unknown);
}

}  // namespace
}  // namespace dravok::print::link
