#include "agent/scale/scale_parser.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <random>
#include <regex>
#include <thread>

#include "agent/scale/weight_pattern.h"
#include "tests/unit/agent/scale/scale_replies.h"

namespace dravok::scale {
namespace {

using namespace testing;

class ParseScaleTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseScaleTable, Reads) {
  const ParseCase& c = GetParam();
  const ScaleResult r = parseScale(c.reply, c.decimals);
  EXPECT_EQ(r.ok, c.ok);
  EXPECT_EQ(r.weight, c.weight);
  EXPECT_EQ(std::signbit(r.weight), std::signbit(c.weight));
  EXPECT_EQ(r.stable, c.stable);
  EXPECT_EQ(r.errorText, c.error);
  EXPECT_EQ(r.raw, printable(c.reply));
}

INSTANTIATE_TEST_SUITE_P(Replies, ParseScaleTable, ::testing::ValuesIn(kReplies));

TEST(ParseScale, LongReplyOnAThreadDoesNotExhaustTheStack) {
  // A scale streaming digits without a break fills the whole read: one number far past the
  // largest double. HTTP requests are served on threads with the platform's default stack.
  const std::string digits(4351, '1');
  ScaleResult r;
  std::thread([&] { r = parseScale(digits, 0); }).join();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "Ağırlık okunamadı: " + digits);
  EXPECT_EQ(r.raw, digits.substr(0, 301));
}

// Runs the parse on a thread with a 256 KiB stack, far less than any platform gives a thread.
ScaleResult parseOnSmallStack(const std::string& reply) {
  struct Job {
    const std::string* reply;
    ScaleResult result;
  } job{&reply, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        j->result = parseScale(*j->reply, 0);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(created, 0);
  if (created == 0) pthread_join(thread, nullptr);
  return job.result;
}

TEST(ParseScale, LongestBlankRunsNeedLittleStack) {
  // The longest read (4,351 bytes) with one run of NULs or blanks: between two numbers, after
  // the only number, and before it.
  const std::string run(4345, '\0');
  const struct {
    std::string reply;
    double weight;
  } cases[] = {
      {"5 x" + run + "x 5", 5},
      {"5" + std::string(4349, ' ') + "x", 5},
      {std::string(4349, '\t') + "+7", 7},
  };
  for (const auto& c : cases) {
    const ScaleResult r = parseOnSmallStack(c.reply);
    EXPECT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.weight, c.weight);
  }
}

TEST(Printable, RendersControlBytesAsHex) {
  EXPECT_EQ(printable("A\r\n"), "A<d><a>");
  EXPECT_EQ(printable(std::string("\x02\x00\xff\x7f~ ", 6)), "<2><0><ff><7f>~ ");
  EXPECT_EQ(printable(""), "");
}

TEST(Printable, StopsOnceLongerThan300Bytes) {
  EXPECT_EQ(printable(std::string(500, 'x')), std::string(301, 'x'));
  // 299 characters, then a byte rendered as four: 303 bytes, and nothing after it.
  const std::string reply = std::string(299, 'x') + "\xab" + "yyy";
  EXPECT_EQ(printable(reply), std::string(299, 'x') + "<ab>");
  const std::string worst = std::string(300, 'x') + "\xff\xff";
  EXPECT_EQ(printable(worst), std::string(300, 'x') + "<ff>");
  EXPECT_EQ(printable(worst).size(), 304u);
}

// The pattern as a backtracking ECMAScript engine runs it: what the scanner must agree with.
const std::regex kReference(R"(([-+]?)\s*(\d+(?:[.,]\d+)?)\s*(kg|KG|Kg|g|G|gr|GR|lb|LB)?)");

// The search from every start position, by the scanner and by the reference engine, in one
// readable line per position.
std::string searches(std::string_view text, bool reference) {
  std::string out;
  for (std::size_t from = 0; from <= text.size(); ++from) {
    out += std::to_string(from) + ":";
    if (reference) {
      std::match_results<std::string_view::const_iterator> m;
      const auto flags =
          from == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
      if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), m,
                            kReference, flags)) {
        out += std::to_string(m.position(0) + static_cast<std::ptrdiff_t>(from)) + "[" +
               m[0].str() + "|" + m[1].str() + "|" + m[2].str() + "|" + m[3].str() + "]";
      }
    } else if (const auto m = findWeight(text, from)) {
      out += std::to_string(m->whole.data() - text.data()) + "[" + std::string(m->whole) + "|" +
             std::string(m->sign) + "|" + std::string(m->number) + "|" + std::string(m->unit) + "]";
    }
    out += "\n";
  }
  return out;
}

TEST(WeightPattern, AgreesWithTheRegularExpressionOnEveryReplyOfTheTable) {
  for (const ParseCase& c : kReplies) {
    EXPECT_EQ(searches(c.reply, false), searches(c.reply, true)) << printable(c.reply);
  }
}

TEST(WeightPattern, AgreesWithTheRegularExpressionOnShortTextsOfItsOwnCharacters) {
  const std::string alphabet = " \t\r\n\f-+.,0129kKgGrRlLbBx";
  std::mt19937 random(2024);
  for (int n = 0; n < 20000; ++n) {
    std::string text(random() % 15, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(searches(text, false), searches(text, true)) << printable(text);
  }
}

TEST(WeightPattern, LeftmostFirstUnitAndBlanksAroundTheNumber) {
  const struct {
    const char* text;
    const char* whole;
    const char* sign;
    const char* number;
    const char* unit;
  } cases[] = {
      {"12 GR", "12 G", "", "12", "G"},
      {"- 3.5   x", "- 3.5   ", "-", "3.5", ""},
      {"ST,GS, +7kg", "+7kg", "+", "7", "kg"},
      {"a -\t 1,25 lb", "-\t 1,25 lb", "-", "1,25", "lb"},
      {"x  7 g", "  7 g", "", "7", "g"},
      {"+-5", "-5", "-", "5", ""},
      {"5. kg", "5", "", "5", ""},
  };
  for (const auto& c : cases) {
    const auto m = findWeight(c.text);
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(m->whole, c.whole) << c.text;
    EXPECT_EQ(m->sign, c.sign) << c.text;
    EXPECT_EQ(m->number, c.number) << c.text;
    EXPECT_EQ(m->unit, c.unit) << c.text;
  }
  EXPECT_FALSE(findWeight("kg - . x"));
}

}  // namespace
}  // namespace dravok::scale
