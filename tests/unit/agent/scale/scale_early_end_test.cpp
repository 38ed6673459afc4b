// Reads that end as soon as the reading is whole give what the whole window would: every reply of
// the parser's table, cut into random pieces that arrive with random pauses shorter than the
// quiet gap; and a streaming scale's reading, its first line cut anywhere. Time is the fake
// clock's: each read of the port is a poll of a millisecond.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>

#include "agent/scale/scale_read.h"
#include "tests/unit/agent/scale/scale_replies.h"
#include "tests/unit/agent/serial/fake_serial.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::scale {
namespace {

using serial::FakeSerialPorts;

using namespace std::chrono_literals;

// Pieces of bytes, each due some time after the schedule starts; a read gets every due piece.
class TimedScale {
 public:
  explicit TimedScale(FakeSerialPorts& fake) {
    fake.onRead = [this] { clock.advance(1ms); };
    fake.stream = [this] {
      std::string due;
      while (started_ && next_ < pieces_.size() &&
             *started_ + pieces_[next_].first <= clock.now()) {
        due += pieces_[next_++].second;
      }
      return due;
    };
  }
  void add(std::chrono::milliseconds at, std::string bytes) {
    pieces_.emplace_back(at, std::move(bytes));
  }
  void start() { started_ = clock.now(); }
  std::chrono::milliseconds since(Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - t);
  }

  dravok::testing::FakeClock clock;

 private:
  std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces_;
  std::size_t next_ = 0;
  std::optional<Clock::TimePoint> started_;
};

ScaleConfig settings(std::string type, std::int64_t decimals, std::int64_t timeout) {
  ScaleConfig c;
  c.port = "COM3";
  c.type = std::move(type);
  c.decimals = decimals;
  c.timeout = timeout;
  return c;
}

// The reply in 1 to 4 pieces, the first 5 ms after the prompt (a scale answers after its
// listen span) and the others after pauses of at most 3 ms (the quiet gap at 9600 baud is 4 ms,
// three character times).
void schedule(TimedScale& scale, const std::string& reply, std::mt19937& random,
              std::chrono::milliseconds at = 5ms) {
  std::vector<std::size_t> cuts{0, reply.size()};
  const int extra = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < extra && reply.size() > 1; ++i) {
    cuts.push_back(std::uniform_int_distribution<std::size_t>(1, reply.size() - 1)(random));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    scale.add(at, reply.substr(cuts[i], cuts[i + 1] - cuts[i]));
    at += std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3)(random));
  }
}

TEST(ScaleEarlyEnd, EveryReplyOfTheTableReadsAsTheWholeWindowReadsIt) {
  std::mt19937 random(20261216);
  for (const testing::ParseCase& c : testing::kReplies) {
    // The cuts matter only to a reading that can end early.
    const int rounds = wholeReply(c.reply, c.decimals) ? 3 : 1;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(::testing::PrintToString(c) + " round " + std::to_string(round));
      FakeSerialPorts fake;
      TimedScale scale(fake);
      schedule(scale, c.reply, random);
      fake.onWrite = [&scale](const std::string&) { scale.start(); };
      // A whole reading ends the read long before a long window; anything else runs it out,
      // which a short window keeps short.
      const bool whole = wholeReply(c.reply, c.decimals);
      const std::int64_t window = whole ? 3000 : 150;
      const auto began = scale.clock.now();
      const ScaleResult r = ScaleReader(fake, scale.clock).read(settings("p", c.decimals, window));
      const ScaleResult full = parseScale(c.reply, c.decimals);
      EXPECT_EQ(r.ok, full.ok);
      EXPECT_EQ(r.weight, full.weight);
      EXPECT_EQ(r.stable, full.stable);
      EXPECT_EQ(r.raw, full.raw);
      EXPECT_EQ(r.errorText, full.errorText);
      if (whole) {
        // Ended with the reply (at most 5 + 3 × 3 ms) and its gap when it ends in CR.
        EXPECT_LE(scale.since(began), 20ms);
      }
    }
  }
}

TEST(ScaleEarlyEnd, AStreamingScaleGivesTheSameWeightFromItsFirstAgreeingLines) {
  std::mt19937 random(7);
  std::vector<std::string> streamed;
  for (const testing::ParseCase& c : testing::kReplies) {
    // A single whole line that reads as a weight, repeated as a steady scale repeats it.
    const auto ends = std::count_if(c.reply.begin(), c.reply.end(), [](char ch) {
      return ch == '\r' || ch == '\n' || ch == '\x03';
    });
    if (!c.ok || !wholeReply(c.reply, c.decimals) ||
        c.reply.find_first_of("\r\n\x03") < c.reply.size() - static_cast<std::size_t>(ends)) {
      continue;
    }
    SCOPED_TRACE(::testing::PrintToString(c));
    streamed.push_back(c.reply);
    FakeSerialPorts fake;
    TimedScale scale(fake);
    const std::size_t cut =
        std::uniform_int_distribution<std::size_t>(0, c.reply.size() - 1)(random);
    std::string stream = c.reply.substr(cut);
    for (int i = 0; i < 6; ++i) stream += c.reply;
    schedule(scale, stream, random, 0ms);
    scale.start();
    const auto began = scale.clock.now();
    const ScaleResult r =
        ScaleReader(fake, scale.clock).read(settings("surekli", c.decimals, 3000));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.weight, c.weight);
    EXPECT_EQ(r.stable, c.stable);
    EXPECT_LT(scale.since(began), 3000ms);
  }
  // Every style of reply line: CR LF, CR alone, STX ETX.
  EXPECT_GE(streamed.size(), 10u);
}

TEST(ScaleEarlyEnd, WhatIsNotAWholeReadingRunsTheWholeWindow) {
  struct Case {
    const char* name;
    std::string type;
    std::string bytes;  // sent once, 5 ms after the prompt
  };
  const std::vector<Case> cases = {
      {"silent", "w", ""},
      {"refused by the parser", "w", "NET\r\n"},
      {"overload", "w", "OL\r\n"},
      {"no line end", "w", "ST,GS,+0001.234kg"},
      {"a stream that never agrees", "surekli", "1.000 kg\r\n2.000 kg\r\n3.000 kg\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialPorts fake;
    TimedScale scale(fake);
    if (!c.bytes.empty()) scale.add(5ms, c.bytes);
    if (c.type == "surekli") {
      scale.start();
    } else {
      fake.onWrite = [&scale](const std::string&) { scale.start(); };
    }
    const auto began = scale.clock.now();
    const ScaleResult r = ScaleReader(fake, scale.clock).read(settings(c.type, 0, 300));
    EXPECT_GE(scale.since(began), 300ms);
    const ScaleResult whole = parseScale(c.bytes, 0);
    if (c.bytes.empty()) {
      EXPECT_EQ(r.errorText,
                "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.");
    } else {
      EXPECT_EQ(r.ok, whole.ok);
      EXPECT_EQ(r.raw, whole.raw);
      EXPECT_EQ(r.errorText, whole.errorText);
    }
  }
}

// A scale that talks before it is prompted streams, whatever its type: its first line may be cut
// ("1.234kg" of "+0011.234kg"), so the first whole line does not end the read.
TEST(ScaleEarlyEnd, AScaleThatTalksUnpromptedIsReadAsAStream) {
  FakeSerialPorts fake;
  TimedScale scale(fake);
  scale.add(0ms, "1.234kg\r\n");
  for (int i = 1; i <= 4; ++i)
    scale.add(std::chrono::milliseconds(30 * i), "ST,GS,+0011.234kg\r\n");
  scale.start();
  const ScaleResult r = ScaleReader(fake, scale.clock).read(settings("w", 0, 3000));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.weight, 11.234);
}

// A stream first heard after a quiet gap starts with a whole line, which counts: two lines end
// the read. Heard in the middle of a line, the first one is passed over.
TEST(ScaleEarlyEnd, AStreamHeardFromAPauseCountsItsFirstLine) {
  const std::string line = "ST,GS,+0002.000kg\r\n";
  for (const bool fromAPause : {true, false}) {
    SCOPED_TRACE(fromAPause ? "from a pause" : "mid-line");
    FakeSerialPorts fake;
    TimedScale scale(fake);
    if (!fromAPause) scale.add(0ms, "00kg\r\n");
    for (int i = 1; i <= 6; ++i) scale.add(std::chrono::milliseconds(40 * i), line);
    scale.start();
    const ScaleResult r = ScaleReader(fake, scale.clock).read(settings("surekli", 0, 3000));
    EXPECT_EQ(r.weight, 2);
    EXPECT_EQ(r.raw, printable(fromAPause ? line + line : "00kg\r\n" + line + line));
  }
}

}  // namespace
}  // namespace dravok::scale
