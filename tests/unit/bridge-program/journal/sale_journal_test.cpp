// The journal file: what survives a restart, a torn line, and the compaction that keeps 7 days or
// the last keys, whichever holds more.
#include "bridge-program/journal/sale_journal.h"

#include <gtest/gtest.h>

#include "bridge-program/journal/request_digest.h"
#include "common/json/json_codec.h"
#include "tests/unit/common/journal/fake_journal_file.h"
#include "tests/unit/bridge-program/service/request_body.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::kopru {
namespace {

namespace bj = boost::json;
using dravok::testing::ScratchDir;
using journal::testing::FakeJournalFile;

constexpr std::int64_t kDay = 24 * 3600;

// The steps as the journal's lines name them.
std::vector<std::string> namesOf(const std::vector<journal::Step>& steps) {
  std::vector<std::string> names;
  for (const journal::Step step : steps) names.emplace_back(journal::stepName(step));
  return names;
}

class Journal : public ::testing::Test {
 protected:
  SaleJournal open(std::size_t keepKeys = 10'000, std::size_t compactAfter = 1'000) {
    return SaleJournal(JournalOptions{.path = path(),
                                      .now = [this] { return now; },
                                      .keepKeys = keepKeys,
                                      .keepSeconds = 7 * kDay,
                                      .compactAfter = compactAfter});
  }
  std::string path() const { return dir.sub("satis-gunlugu.jsonl"); }

  ScratchDir dir;
  std::int64_t now = 1'765'000'000;
};

TEST_F(Journal, EveryLineIsOnTheFileWhenRecordReturnsAndReadsBackAfterARestart) {
  {
    SaleJournal journal = open();
    ASSERT_TRUE(journal.record("k1", journal::Step::received,
                               {{"digest", "sha1:ab"}, {"action", "sale"}, {"amount", "12.5"}}));
    ASSERT_TRUE(journal.record("k1", journal::Step::opened, {{"receipt_no", "7"}}));
    ASSERT_TRUE(journal.record("k1", journal::Step::payment));
    EXPECT_EQ(ScratchDir::read(fsPath(path())),
              "{\"action\":\"sale\",\"amount\":\"12.5\",\"digest\":\"sha1:ab\",\"key\":\"k1\","
              "\"step\":\"received\",\"time\":1765000000}\n"
              "{\"key\":\"k1\",\"receipt_no\":\"7\",\"step\":\"opened\",\"time\":1765000000}\n"
              "{\"key\":\"k1\",\"step\":\"payment\",\"time\":1765000000}\n");
  }
  SaleJournal again = open();
  const journal::KeyedRequest* k1 = again.find("k1");
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(k1->digest, "sha1:ab");
  EXPECT_EQ(k1->receiptNo, "7");
  EXPECT_EQ(namesOf(k1->steps), (std::vector<std::string>{"opened", "payment"}));
  EXPECT_FALSE(k1->reply);
  EXPECT_EQ(again.unfinishedWithReceipt("7", ""), std::vector<std::string>{"k1"});
  EXPECT_TRUE(again.unfinishedWithReceipt("8", "").empty());
}

TEST_F(Journal, TornAndForeignLinesAreSkipped) {
  ScratchDir::write(
      fsPath(path()),
      "{\"time\":1,\"key\":\"a\",\"step\":\"received\",\"digest\":\"d\"}\r\n"
      "not json\n"
      "{\"time\":1,\"step\":\"received\"}\n"
      "[1,2]\n"
      "\n"
      "{\"time\":2,\"key\":\"a\",\"step\":\"reply\",\"reply\":{\"status\":\"paid\"}}\n"
      // Times that are no whole number of seconds, as no bridge writes them.
      "{\"time\":1.5,\"key\":\"d\",\"step\":\"received\"}\n"
      "{\"time\":1e19,\"key\":\"e\",\"step\":\"received\"}\n"
      "{\"time\":-1e300,\"key\":\"e\",\"step\":\"received\"}\n"
      "{\"time\":3,\"key\":\"b\",\"step\":\"rece");
  std::vector<std::string> logged;
  SaleJournal journal(JournalOptions{
      .path = path(), .log = [&](std::string_view text) { logged.emplace_back(text); }});
  EXPECT_EQ(journal.index().order(), std::vector<std::string>{"a"});
  EXPECT_EQ(logged, std::vector<std::string>{"satış günlüğünde okunamayan 7 satır atlandı"});
  ASSERT_NE(journal.find("a"), nullptr);
  ASSERT_TRUE(journal.find("a")->reply);
  EXPECT_EQ(journal.find("a")->reply->at("status"), "paid");
  // The next line starts on a line of its own.
  ASSERT_TRUE(journal.record("c", journal::Step::received));
  EXPECT_EQ(open().index().order(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(Journal, CompactionKeepsTheLastKeysOrTheLastSevenDaysWhicheverHoldsMore) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> agesInDays;  // of each key, oldest first
    std::size_t keepKeys;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      // More keys than the count, all young: every one stays.
      {"young", {3, 2, 1, 0}, 2, {"k0", "k1", "k2", "k3"}},
      // Old keys beyond the count go; an old key within it and a young one beyond it stay.
      {"old", {30, 20, 5, 9, 1}, 2, {"k2", "k3", "k4"}},
      {"count", {30, 20, 10, 9}, 3, {"k1", "k2", "k3"}},
      {"nothing due", {30, 20}, 5, {"k0", "k1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(fsPath(path()));
    {
      SaleJournal journal = open(c.keepKeys, 1);
      const std::int64_t today = now;
      for (std::size_t i = 0; i < c.agesInDays.size(); ++i) {
        now = today - c.agesInDays[i] * kDay;
        ASSERT_TRUE(journal.record("k" + std::to_string(i), journal::Step::received));
      }
      now = today;
    }
    // Compaction runs when a journal is opened (and after each reply).
    const SaleJournal reopened = open(c.keepKeys, 1);
    EXPECT_EQ(reopened.index().order(), c.kept);
    EXPECT_EQ(SaleJournal(JournalOptions{.path = path()}).index().order(), c.kept);
    EXPECT_FALSE(std::filesystem::exists(fsPath(path() + ".yeni")));
  }
}

TEST_F(Journal, CompactionWaitsUntilEnoughKeysAreDue) {
  {
    SaleJournal journal = open(1, 3);
    const std::int64_t today = now;
    now = today - 30 * kDay;
    for (const char* key : {"a", "b", "c"})
      ASSERT_TRUE(journal.record(key, journal::Step::received));
    now = today;
  }
  // Two keys are due, three are needed.
  EXPECT_EQ(open(1, 3).index().size(), 3u);
  EXPECT_EQ(open(1, 2).index().order(), std::vector<std::string>{"c"});
}

TEST_F(Journal, TheFirstReplyOfAKeyIsTheOneItKeeps) {
  // Two bridges once ran on one journal: the later reply must not change what was answered.
  ScratchDir::write(
      fsPath(path()),
      "{\"time\":1,\"key\":\"a\",\"step\":\"received\",\"digest\":\"d\"}\n"
      "{\"time\":2,\"key\":\"a\",\"step\":\"reply\",\"reply\":{\"status\":\"paid\"}}\n"
      "{\"time\":3,\"key\":\"a\",\"step\":\"reply\",\"reply\":{\"status\":\"failed\"}}\n");
  const SaleJournal journal = open();
  ASSERT_TRUE(journal.find("a")->reply);
  EXPECT_EQ(journal.find("a")->reply->at("status"), "paid");
}

// The steps of a key as a journal read afresh from these bytes finds them.
std::vector<std::string> stepsOnDisk(const std::string& bytes, const std::string& key) {
  journal::JournalIndex index;
  index.applyAll(bytes);
  return index.find(key) == nullptr ? std::vector<std::string>{} : namesOf(index.find(key)->steps);
}

TEST(JournalWrites, AStepThatMayHaveReachedTheFileCountsAsTakenAndTheNextLineStandsAlone) {
  const std::string payment = R"({"key":"k","step":"payment","time":7})";
  struct Case {
    const char* name;
    const char* failing;      // the fake's call that fails
    std::size_t lands;        // of the failing write's bytes
    bool inMemory;            // the index takes the step
    bool onDiskAfterRestart;  // a fresh read finds it
  };
  const std::vector<Case> cases = {
      {"the file would not open", "open", 0, false, false},
      {"the line without its line break (a full disk)", "write", payment.size(), true, true},
      {"half the line", "write", payment.size() / 2, true, false},
      {"all of it, then the flush failed", "write", payment.size() + 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = std::make_shared<FakeJournalFile>();
    SaleJournal journal(JournalOptions{.now = [] { return 7; }, .file = file});
    ASSERT_TRUE(journal.record("k", journal::Step::received));
    // The second append of each kind: the first one took the "received" line.
    file->failures.fail(c.failing, 2, Error{"Disk full"});
    file->landsOfFailedWrite = c.lands;
    EXPECT_FALSE(journal.record("k", journal::Step::payment));
    EXPECT_EQ(journal.find("k")->hasStep(journal::Step::payment), c.inMemory);
    EXPECT_EQ(!stepsOnDisk(*file->bytes, "k").empty(), c.onDiskAfterRestart) << *file->bytes;
    // The index never holds less than the file: a restart cannot find a step the bridge
    // thought untaken.
    for (const auto& step : stepsOnDisk(*file->bytes, "k")) {
      EXPECT_TRUE(journal.find("k")->hasStep(*journal::stepNamed(step))) << step;
    }
    // The next line is whole whatever the last one left.
    ASSERT_TRUE(journal.record("k", journal::Step::cancelled));
    const auto steps = stepsOnDisk(*file->bytes, "k");
    ASSERT_FALSE(steps.empty()) << *file->bytes;
    EXPECT_EQ(steps.back(), "cancelled") << *file->bytes;
  }
}

TEST(JournalWrites, AJournalThereButUnreadableRefusesUntilItReadsAgain) {
  auto file = std::make_shared<FakeJournalFile>();
  file->bytes = R"({"key":"paid","step":"reply","time":1,"reply":{"status":"paid"}})"
                "\n";
  // Held for the start and the next two calls.
  for (int call = 1; call <= 3; ++call) {
    file->failures.fail("read", call, Error{"Dosya başka bir işlem tarafından kullanılıyor"});
  }
  SaleJournal journal(JournalOptions{.file = file});
  const Status refused = journal.ready();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Satış günlüğü okunamadı (Dosya başka bir işlem tarafından kullanılıyor); anahtarlı "
            "istek yazarkasaya gönderilmedi. Günlüğü açık tutan programı kapatıp yeniden "
            "deneyin.");
  EXPECT_EQ(journal.find("paid"), nullptr);
  // Nothing is added to a journal that was not read: its index would not hold the file.
  EXPECT_FALSE(journal.record("new", journal::Step::received));
  EXPECT_EQ(file->failures.count("open"), 0);
  // Let go: the next call reads it.
  EXPECT_TRUE(journal.ready());
  ASSERT_NE(journal.find("paid"), nullptr);
  EXPECT_TRUE(journal.find("paid")->reply);
  // A journal not there yet is an empty one.
  EXPECT_TRUE(SaleJournal(JournalOptions{.file = std::make_shared<FakeJournalFile>()}).ready());
}

TEST(JournalWrites, ACompactionThatTheDiskCannotHoldIsNotStarted) {
  auto file = std::make_shared<FakeJournalFile>();
  std::int64_t now = 1'765'000'000;
  JournalOptions options{.now = [&] { return now; },
                         .keepKeys = 1,
                         .keepSeconds = 7 * kDay,
                         .compactAfter = 1,
                         .file = file};
  {
    SaleJournal journal(options);
    now -= 30 * kDay;
    for (const char* key : {"a", "b", "c"})
      ASSERT_TRUE(journal.record(key, journal::Step::received));
    now += 30 * kDay;
  }
  const std::string before = *file->bytes;
  // The rewritten file would be one line: room for it but not for the headroom.
  file->free = kCompactionHeadroom;
  EXPECT_EQ(SaleJournal(options).index().size(), 3u);
  EXPECT_EQ(file->failures.count("replace"), 0);
  EXPECT_EQ(*file->bytes, before);
  // With the room, it is.
  file->free = 2 * kCompactionHeadroom;
  EXPECT_EQ(SaleJournal(options).index().order(), std::vector<std::string>{"c"});
  EXPECT_EQ(file->failures.count("replace"), 1);
}

TEST(RequestDigest, TheSameRequestInAnyKeyOrderHasOneDigestAndAnyChangeAnother) {
  const auto digest = [](std::string_view json) { return requestDigest(requestBody(json)); };
  const std::string base =
      digest(R"({"action":"sale","amount":12.5,"items":[{"name":"ç","unit_price":10}]})");
  EXPECT_EQ(base.size(), 45u);
  EXPECT_EQ(base.rfind("sha1:", 0), 0u);
  for (const char* same : {
           R"({"items":[{"unit_price":10,"name":"ç"}],"amount":12.50,"action":"sale"})",
           R"({"action":"sale","amount":1.25e1,"items":[{"name":"\u00e7","unit_price":10}]})",
           R"({"action":"sale","amount":12.5,"items":[{"name":"ç","unit_price":10}],)"
           R"("idempotency_key":"x","cashier_pwd":"1234"})",
       }) {
    EXPECT_EQ(digest(same), base) << same;
  }
  for (const char* other : {
           R"({"action":"sale","amount":12.6,"items":[{"name":"ç","unit_price":10}]})",
           R"({"action":"sale","amount":12.5,"items":[{"name":"c","unit_price":10}]})",
           R"({"action":"sale","amount":12.5,"items":[{"name":"ç","unit_price":10}],"x":null})",
           R"({"action":"sale","amount":"12.5","items":[{"name":"ç","unit_price":10}]})",
       }) {
    EXPECT_NE(digest(other), base) << other;
  }
  // The canonical form the digest is taken of.
  EXPECT_EQ(encodeJson(bj::parse(R"({"b":[{"z":1,"a":2}],"a":true})")),
            R"({"a":true,"b":[{"a":2,"z":1}]})");
}

}  // namespace
}  // namespace dravok::kopru
