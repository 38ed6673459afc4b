/*
 * Checks the byte-wise text helpers for case mapping, comparison, trimming and hex digits against
 * literals and small tables. The common rule is that only ASCII counts, so multi-byte UTF-8
 * characters pass through unchanged.
 */
#include "common/text/ascii.h"

#include <gtest/gtest.h>

namespace dravok {
namespace {

TEST(Ascii, CaseFoldingLeavesEverythingButAsciiLettersAlone) {
  EXPECT_EQ(toAsciiLower("HTTP://LocalHost:80/"), "http://localhost:80/");
  EXPECT_EQ(toAsciiUpper("st,gs,+1.2kg"), "ST,GS,+1.2KG");
  // Turkish letters, digits and punctuation, including the bytes next to the letter ranges.
  EXPECT_EQ(toAsciiLower("ÇİĞ@[`{"), "ÇİĞ@[`{");
  EXPECT_EQ(toAsciiUpper("çığ@[`{"), "çığ@[`{");
}

// '@' and '`' differ by 0x20, as do '[' and '{'. That is also the gap between the two cases of an
// ASCII letter, so folding by that bit alone would match them.
TEST(Ascii, EqualsIgnoringCase) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-type", true},
      {"100-Continue", "100-continue", true},
      {"", "", true},
      {"a", "", false},
      {"ab", "abc", false},
      {"İ", "i", false},
      {"@", "`", false},
      {"[", "{", false},
  };
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a;
}

TEST(Ascii, Trimming) {
  EXPECT_EQ(trimAscii(" \t\r\n\v\fDükkan 1 \n"), "Dükkan 1");
  EXPECT_EQ(trimAscii("   "), "");
  EXPECT_EQ(trimAscii(""), "");
  EXPECT_EQ(trimAscii("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0") << "no-break space is not ASCII";
  EXPECT_EQ(trimAscii("  a b\n\n", " \n"), "a b");
  // A given set replaces the default one, so the leading tab stays.
  EXPECT_EQ(trimAscii("\ta ", " "), "\ta");
}

TEST(Ascii, HexDigits) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The upper-case letters start at index 16, so 'A' expects 16 - 6 = 10 and 'F' expects 21 - 6
    // = 15.
    EXPECT_EQ(hexDigitValue(digits[i]), i < 16 ? static_cast<int>(i) : static_cast<int>(i) - 6)
        << digits[i];
  }
  // '/' and ':' border the digits, '@' and 'G' the upper-case letters, '`' and 'g' the lower-case
  // ones.
  for (const char c : std::string("gG/:@`x- \xff")) EXPECT_EQ(hexDigitValue(c), -1) << c;
  EXPECT_EQ(std::string(kLowerHexDigits), "0123456789abcdef");
  EXPECT_EQ(std::string(kUpperHexDigits), "0123456789ABCDEF");
}

}  // namespace
}  // namespace dravok
