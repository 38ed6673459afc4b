// The journal of keyed prints over a file that fails where a disk or another program would: a
// torn last line, a file another program holds, a write that lands in part, a full disk when the
// journal would be rewritten, and the keys a rewrite keeps.
#include "agent/print/keyed/print_journal.h"

#include <gtest/gtest.h>

#include "tests/unit/common/journal/fake_journal_file.h"

namespace dravok::print::keyed {
namespace {

using journal::testing::FakeJournalFile;

PrintJournalOptions on(std::shared_ptr<FakeJournalFile> file, std::int64_t* now = nullptr) {
  PrintJournalOptions options;
  options.file = std::move(file);
  if (now) options.now = [now] { return *now; };
  return options;
}

TEST(PrintJournal, ATornLastLineIsLeftOutAndTheNextLineStartsOnItsOwn) {
  auto file = std::make_shared<FakeJournalFile>();
  file->bytes =
      std::string(R"({"time":1,"key":"a","step":"received","route":"/print","digest":"d"})"
                  "\n"
                  R"({"time":1,"key":"a","step":"sending"})"
                  "\n"
                  R"({"time":2,"key":"a","step":"reply","status":200,"bo)");
  PrintJournal journal(on(file));
  ASSERT_TRUE(journal.ready());
  const KeyedPrint* a = journal.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->sending);
  EXPECT_FALSE(a->replyStatus) << "the torn reply is no reply";
  EXPECT_EQ(journal.openKeys(), 1u);
  ASSERT_TRUE(journal.record("b", PrintStep::received, {{"route", "/drawer"}}));
  // A fresh journal reads both keys: the torn line did not swallow the new one.
  PrintJournal again(on(file));
  ASSERT_NE(again.find("b"), nullptr);
  EXPECT_EQ(again.find("b")->route, "/drawer");
}

TEST(PrintJournal, AFileThatCannotBeReadRefusesUntilItCan) {
  auto file = std::make_shared<FakeJournalFile>();
  file->bytes = std::string(R"({"time":1,"key":"a","step":"received"})"
                            "\n");
  // Held by another program for the first two reads: at the start and at the first call.
  file->failures.fail("read", 1, Error{"Erişim engellendi."});
  file->failures.fail("read", 2, Error{"Erişim engellendi."});
  PrintJournal journal(on(file));
  const Status held = journal.ready();
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message,
            "Yazdırma günlüğü okunamadı (Erişim engellendi.); anahtarlı fiş yazdırılmadı. Günlüğü "
            "açık tutan programı kapatıp yeniden deneyin.");
  EXPECT_EQ(journal.find("a"), nullptr);
  // Let go: the next call reads it, and what it held is there.
  ASSERT_TRUE(journal.ready());
  EXPECT_NE(journal.find("a"), nullptr);
  // Nothing is ever written over a file that was not read.
  file->failures.failFrom("read", 4, Error{"Erişim engellendi."});
  PrintJournal unread(on(file));
  EXPECT_FALSE(unread.record("b", PrintStep::received));
  EXPECT_EQ(file->bytes->find("\"b\""), std::string::npos);
}

TEST(PrintJournal, ALineThatMayHaveLandedCountsAsWritten) {
  auto file = std::make_shared<FakeJournalFile>();
  PrintJournal journal(on(file));
  ASSERT_TRUE(journal.record("a", PrintStep::received, {{"route", "/print"}}));
  file->failures.fail("write", 2, Error{"Diskte yer yok."});
  file->landsOfFailedWrite = 10;
  EXPECT_FALSE(journal.record("a", PrintStep::sending));
  EXPECT_TRUE(journal.find("a")->sending) << "a repeat must not take it as never sent";
  // The next line starts on a line of its own after the torn one.
  ASSERT_TRUE(journal.record("c", PrintStep::received));
  PrintJournal again(on(file));
  EXPECT_NE(again.find("c"), nullptr);
}

TEST(PrintJournal, ARewriteKeepsTheNewestTheYoungAndEveryKeyWithoutAnEnd) {
  auto file = std::make_shared<FakeJournalFile>();
  std::int64_t now = 1'000'000;
  PrintJournalOptions options = on(file, &now);
  options.keepKeys = 2;
  options.keepSeconds = 100;
  options.compactAfter = 1;
  PrintJournal journal(options);
  // "cut": sent, never ended (the agent was killed while it printed); "old": ended long ago.
  ASSERT_TRUE(journal.record("cut", PrintStep::received));
  ASSERT_TRUE(journal.record("cut", PrintStep::sending));
  ASSERT_TRUE(journal.record("old", PrintStep::received));
  ASSERT_TRUE(journal.record("old", PrintStep::unsent));
  now += 1000;
  for (const char* key : {"n1", "n2"}) {
    ASSERT_TRUE(journal.record(key, PrintStep::received));
    ASSERT_TRUE(journal.record(key, PrintStep::reply, {{"status", 200}, {"body", "{}"}}));
  }
  EXPECT_EQ(journal.find("old"), nullptr);
  ASSERT_NE(journal.find("cut"), nullptr);
  EXPECT_TRUE(journal.find("cut")->sending);
  // What is on the disk reads the same.
  PrintJournal again(on(file, &now));
  EXPECT_EQ(again.find("old"), nullptr);
  EXPECT_NE(again.find("cut"), nullptr);
  EXPECT_NE(again.find("n1"), nullptr);
  EXPECT_EQ(again.find("n2")->replyStatus, 200u);
}

TEST(PrintJournal, AFullDiskLeavesTheFileAsItWasAndTheJournalGrowing) {
  auto file = std::make_shared<FakeJournalFile>();
  std::int64_t now = 1'000'000;
  PrintJournalOptions options = on(file, &now);
  options.keepKeys = 1;
  options.keepSeconds = 100;
  options.compactAfter = 1;
  file->free = 10;  // no room for the rewritten file beside the old one
  PrintJournal journal(options);
  ASSERT_TRUE(journal.record("old", PrintStep::received));
  ASSERT_TRUE(journal.record("old", PrintStep::unsent));
  now += 1000;
  ASSERT_TRUE(journal.record("new", PrintStep::received));
  ASSERT_TRUE(journal.record("new", PrintStep::unsent));
  EXPECT_NE(journal.find("old"), nullptr) << "not rewritten: still there";
  EXPECT_EQ(file->failures.count("replace"), 0);
  // A replacement refused (another program reads the file) likewise.
  file->free = std::uint64_t{1} << 40;
  file->failures.failFrom("replace", 1, Error{"Erişim engellendi."});
  ASSERT_TRUE(journal.record("newer", PrintStep::received));
  ASSERT_TRUE(journal.record("newer", PrintStep::unsent));
  EXPECT_NE(journal.find("old"), nullptr);
  PrintJournal again(on(file, &now));
  EXPECT_NE(again.find("old"), nullptr);
  EXPECT_NE(again.find("newer"), nullptr);
}

}  // namespace
}  // namespace dravok::print::keyed

namespace dravok::print::keyed {
namespace {

// What holds an update's switch: a key without an end received since a time, but not one whose
// receipt is kept for its printer (it ends when that prints or is dropped, by any copy).
TEST(PrintJournal, OpenKeysSinceATimeLeaveTheHeldReceiptsOut) {
  auto file = std::make_shared<FakeJournalFile>();
  std::int64_t now = 1000;
  PrintJournal journal(on(file, &now));
  ASSERT_TRUE(journal.record("old", PrintStep::received, {{"route", "/print"}}));
  now = 2000;
  ASSERT_TRUE(journal.record("cut", PrintStep::received, {{"route", "/print"}}));
  ASSERT_TRUE(journal.record("cut", PrintStep::sending));
  ASSERT_TRUE(journal.record("done", PrintStep::received, {{"route", "/drawer"}}));
  ASSERT_TRUE(journal.record("done", PrintStep::reply, {{"status", 200}, {"body", "{}"}}));
  ASSERT_TRUE(journal.record("kept", PrintStep::received, {{"route", "/print"}}));
  ASSERT_TRUE(journal.record("kept", PrintStep::held, {{"status", 202}, {"body", "{}"}}));
  EXPECT_EQ(journal.openKeys(), 3u);
  EXPECT_EQ(journal.openKeysSince(1000), 2u);
  EXPECT_EQ(journal.openKeysSince(1500), 1u);
  EXPECT_EQ(journal.openKeysSince(2001), 0u);
}

}  // namespace
}  // namespace dravok::print::keyed
