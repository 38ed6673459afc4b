#include "agent/scale/scale_parser.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <random>
#include <regex>
#include <thread>

#include "agent/scale/weight_pattern.h"

namespace dravok::scale {
namespace {

const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n";

struct ParseCase {
  std::string reply;
  std::int64_t decimals;
  bool ok;
  double weight;
  bool stable;
  std::string error;  // exact message when not OK
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << printable(c.reply) << " decimals " << c.decimals;
}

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

const std::string kOverload = "Terazi aşırı yük gösteriyor.";
const std::string kUnreadable = "Teraziden gelen veri okunamadı: ";

const ParseCase kReplies[] = {
    ParseCase{"ST,GS,+0001.234kg" + CR + LF, 0, true, 1.234, true, ""},
    ParseCase{"US,GS,+0001.234kg" + CR + LF, 0, true, 1.234, false, ""},
    ParseCase{"S D     12.345 g" + CR + LF, 0, true, 0.012, false, ""},
    ParseCase{"S S     12.345 g" + CR + LF, 0, true, 0.012, true, ""},
    ParseCase{"0012345" + CR + LF, 3, true, 12.345, true, ""},
    ParseCase{"12,5 kg" + CR + LF, 2, true, 12.5, true, ""},
    ParseCase{"12" + CR + LF, 400, true, 0, true, ""},
    ParseCase{"-0.500 lb" + CR + LF, 0, true, -0.227, true, ""},
    ParseCase{"1.2345 kg", 0, true, 1.235, true, ""},
    ParseCase{"-1.2345 kg", 0, true, -1.235, true, ""},
    ParseCase{"-0.000 kg", 0, true, -0.0, true, ""},
    ParseCase{"12.34 kg" + CR + LF + "12.3", 0, true, 12.34, true, ""},
    ParseCase{"12.3", 0, true, 12.3, true, ""},
    ParseCase{"ST" + CR + LF + "12.3", 0, true, 12.3, true, ""},
    ParseCase{STX + "+12.3 kg" + ETX, 0, true, 12.3, true, ""},
    ParseCase{"OL" + CR + LF, 0, false, 0, false, kOverload},
    ParseCase{"ST,GS,+1.234kg" + CR + LF + "OL" + CR + LF, 0, true, 1.234, true, ""},
    ParseCase{"HOLD 1.2 kg", 0, false, 0, false, kOverload},
    ParseCase{"TOL 2.5 LB", 0, true, 1.134, true, ""},
    ParseCase{STX + ETX, 0, false, 0, false, kUnreadable},
    ParseCase{"T 0.120 N 1.500 kg", 0, true, 1.5, true, ""},
    ParseCase{"123 4kg", 0, true, 4, true, ""},
    ParseCase{"4kg 123", 0, true, 123, true, ""},
    ParseCase{"1.234.567", 0, true, 1.234, true, ""},
    ParseCase{"12 gr", 0, true, 0.012, true, ""},
    // A stream cut mid-line by the end of the window: the last complete reading wins.
    ParseCase{"ST,GS,+0002.500kg" + CR + LF + "ST,GS,+0002.510kg" + CR + LF + "ST,GS,+00", 0, true,
              2.51, true, ""},
    ParseCase{"ST,GS,OVER" + CR + LF, 0, false, 0, false, kOverload},
    ParseCase{"?  1.000 kg" + CR + LF, 0, true, 1, false, ""},
    ParseCase{"MOTION 1,25kg" + CR + LF, 0, true, 1.25, false, ""},
    ParseCase{"SD,  0.750kg" + CR + LF, 0, true, 0.75, false, ""},
    ParseCase{"NET" + CR + LF, 0, false, 0, false, kUnreadable + "NET"},
    ParseCase{"   7 KG   " + CR + LF + CR + LF, 0, true, 7, true, ""},
    ParseCase{"+ 15 G" + CR + LF, 0, true, 0.015, true, ""},
    ParseCase{"1234", -2, true, 1234, true, ""},
    ParseCase{"1e400", 0, true, 400, true, ""},
    ParseCase{"0." + std::string(400, '0') + "1 kg", 0, true, 0, true, ""},
    ParseCase{std::string(310, '9') + " kg" + CR + LF, 0, false, 0, false,
              "Ağırlık okunamadı: " + std::string(310, '9') + " kg"},
    ParseCase{std::string("\x00\xff", 2) + "5" + CR, 0, true, 5, true, ""},
    // Weights near the largest double: the scaling to grams must not overflow into a success.
    ParseCase{"17" + std::string(304, '0') + " kg" + CR + LF, 0, true, 1.7e305, true, ""},
    ParseCase{"18" + std::string(304, '0') + " kg" + CR + LF, 0, false, 0, false,
              "Ağırlık okunamadı: 18" + std::string(304, '0') + " kg"},
    ParseCase{"-4" + std::string(305, '0') + " lb", 0, false, 0, false,
              "Ağırlık okunamadı: -4" + std::string(305, '0') + " lb"},
};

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
