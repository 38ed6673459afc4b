// The journal's end as the status page reads it: the newest requests from a bounded piece of the
// file, however long the journal has grown.
#include "common/journal/journal_index.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/common/scratch_dir.h"

namespace dravok::journal {
namespace {

using dravok::testing::ScratchDir;

// n keys, each received, answered, and with a long reply as a real one has.
std::string journalOf(int n, int firstKey = 1) {
  std::string text;
  for (int i = firstKey; i < firstKey + n; ++i) {
    const std::string key = "k" + std::to_string(i);
    text += R"({"time":1765000000,"key":")" + key +
            R"(","step":"received","action":"sale","amount":"15","method":"card"})"
            "\n";
    text += R"({"time":1765000001,"key":")" + key +
            R"(","step":"reply","reply":{"status":"paid",)" + R"("message":")" +
            std::string(400, 'x') + R"("}})" + "\n";
  }
  return text;
}

TEST(JournalTail, TheNewestRequestsComeFromTheEndOfTheFile) {
  ScratchDir dir;
  const std::string path = dir.sub("satis-gunlugu.jsonl");
  // About 2.5 MB, beyond the bound of what is read; an old key answered again at the end.
  std::string text = journalOf(5000);
  text += R"({"time":1765000009,"key":"k3","step":"replayed"})"
          "\n";
  ScratchDir::write(dir / "satis-gunlugu.jsonl", text);

  const JournalIndex tail = readJournalTail(path, 20, 256 << 10);
  EXPECT_LT(tail.size(), 1000u) << "read far more than asked";
  int received = 0;
  for (const KeyedRequest* r : tail.newest(tail.size())) {
    if (r->received) ++received;
    EXPECT_TRUE(r->lines.empty()) << "lines are kept only for a compaction";
  }
  EXPECT_GE(received, 20);
  EXPECT_EQ(tail.newest(1).front()->key, "k3") << "the replay's key, whose first line was not read";
  EXPECT_FALSE(tail.newest(1).front()->received);
  const KeyedRequest* newest = tail.find("k5000");
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(newest->received);
  EXPECT_EQ(newest->reply->at("status"), "paid");
}

TEST(JournalTail, ReadsFurtherBackUntilEnoughRequestsOrTheBound) {
  ScratchDir dir;
  const std::string path = dir.sub("satis-gunlugu.jsonl");
  // Each request's lines are far longer than the first piece read.
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    const std::string key = "k" + std::to_string(i);
    text += R"({"time":1,"key":")" + key +
            R"(","step":"received","action":"sale"})"
            "\n";
    text += R"({"time":1,"key":")" + key + R"(","step":"reply","reply":{"message":")" +
            std::string(20'000, 'y') + R"("}})" + "\n";
  }
  ScratchDir::write(dir / "satis-gunlugu.jsonl", text);
  const auto receivedIn = [](const JournalIndex& index) {
    int n = 0;
    for (const std::string& key : index.order()) n += index.find(key)->received ? 1 : 0;
    return n;
  };
  // The first piece holds three of them; it grows until it holds 20.
  EXPECT_GE(receivedIn(readJournalTail(path, 20)), 20);
  EXPECT_LT(receivedIn(readJournalTail(path, 20)), 30);
  const JournalIndex bounded = readJournalTail(path, 20, 100'000);
  EXPECT_GE(receivedIn(bounded), 4);
  EXPECT_LE(receivedIn(bounded), 5);
  // A file shorter than the piece is read whole, its first line too.
  ScratchDir::write(dir / "satis-gunlugu.jsonl", journalOf(2));
  EXPECT_EQ(readJournalTail(path, 20).order(), (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(readJournalTail(dir.sub("yok.jsonl"), 20).size(), 0u);
}

}  // namespace
}  // namespace dravok::journal
