// The exact decimal behind every sum of money: reading, arithmetic, rounding and text.
#include "bridge-program/sale/decimal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace dravok::kopru {
namespace {

Decimal d(const char* text) {
  auto v = Decimal::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Decimal());
}

TEST(Decimal, ReadsCultureIndependentText) {
  const struct {
    const char* text;
    const char* want;  // text(), or nullptr when the text is no number
  } cases[] = {
      {"12.5", "12.5"},
      {"  12.50 \t", "12.5"},
      {"\r\n7\n", "7"},
      {"+3", "3"},
      {"-0.125", "-0.125"},
      {".5", "0.5"},
      {"5.", "5"},
      {"1e3", "1000"},
      {"1.5E-2", "0.015"},
      {"2e+2", "200"},
      {"-0", "0"},
      {"000123.4500", "123.45"},
      {"0.1", "0.1"},
      {"10.004", "10.004"},
      {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
      {"", nullptr},
      {"   ", nullptr},
      {"abc", nullptr},
      {".", nullptr},
      {"1.2.3", nullptr},
      {"12,5", nullptr},  // commas are the number rule's business, not the decimal's
      {"1 000", nullptr},
      {"1e", nullptr},
      {"e5", nullptr},
      {"--1", nullptr},
      {"+-1", nullptr},
      {"0x10", nullptr},
      {"Infinity", nullptr},
      {"NaN", nullptr},
      {"1_000", nullptr},
  };
  for (const auto& c : cases) {
    const auto v = Decimal::parse(c.text);
    if (c.want == nullptr) {
      EXPECT_FALSE(v.has_value()) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
      EXPECT_EQ(c.want, v->text()) << '"' << c.text << '"';
    }
  }
}

TEST(Decimal, MagnitudesOutOfReachSaturateOrVanish) {
  const Decimal huge(1, Decimal::kMagnitudeLimit + 1);
  EXPECT_EQ(huge, d("1e400000"));
  EXPECT_EQ(huge, d("7e99999999999999999999"));
  EXPECT_EQ(-huge, d("-1e1001"));
  EXPECT_EQ(Decimal(), d("1e-1001"));
  EXPECT_EQ(Decimal(), d("-5e-99999999999999"));
  // Just inside the limit the value is kept exactly.
  EXPECT_EQ(Decimal(9, Decimal::kMagnitudeLimit), d("9e1000"));
  EXPECT_EQ(Decimal(3, -Decimal::kMagnitudeLimit), d("3e-1000"));
  EXPECT_LT(d("9.99e1000"), huge);
}

TEST(Decimal, TextsOfMoreThanAThousandDigitsAreNoNumbers) {
  const std::string digits(Decimal::kMaxDigits, '1');
  EXPECT_TRUE(Decimal::parse(digits).has_value());
  EXPECT_TRUE(Decimal::parse("0." + digits.substr(1)).has_value());
  EXPECT_FALSE(Decimal::parse(digits + "1").has_value());
  EXPECT_FALSE(Decimal::parse("0." + digits).has_value());
  EXPECT_FALSE(Decimal::parse(std::string(2'000'000, '9')).has_value());
}

TEST(Decimal, FromDoubleTakesTheShortestRoundTripDigits) {
  const struct {
    double value;
    const char* want;
  } cases[] = {
      {0.1, "0.1"},
      {10.004, "10.004"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e22, "10000000000000000000000"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {123456.78, "123456.78"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, Decimal::fromDouble(c.value).text()) << c.value;
  EXPECT_EQ(Decimal(5, -324), Decimal::fromDouble(5e-324));
  EXPECT_EQ(Decimal(1, Decimal::kMagnitudeLimit + 1),
            Decimal::fromDouble(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Decimal(-1, Decimal::kMagnitudeLimit + 1),
            Decimal::fromDouble(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Decimal(), Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ(d("0.3"), d("0.1") + d("0.2"));
  EXPECT_EQ(d("0.3"), d("0.1") * Decimal(3));
  EXPECT_EQ(d("0.0416625"), d("0.3333") * d("0.125"));
  EXPECT_EQ(d("-0.01"), d("10") - d("10.01"));
  EXPECT_EQ(d("1e-30"), d("1.000000000000000000000000000001") - Decimal(1));
  Decimal sum;
  for (int i = 0; i < 1000; ++i) sum += d("0.01");
  EXPECT_EQ(Decimal(10), sum);
  EXPECT_EQ(d("12.34"), d("-12.34").abs());
  EXPECT_EQ(d("1234"), d("12.34").shifted(2));
  EXPECT_EQ(d("0.1234"), d("12.34").shifted(-2));
}

TEST(Decimal, ComparesAcrossScales) {
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_EQ(d("100"), d("1e2"));
  EXPECT_LT(d("0.999"), Decimal(1));
  EXPECT_GT(d("-0.5"), Decimal(-1));
  EXPECT_LT(d("-1e500"), d("1e-500"));
  EXPECT_EQ(0, Decimal().sign());
  EXPECT_EQ(-1, d("-0.001").sign());
}

TEST(Decimal, RoundsHalvesAwayFromZeroOrToEven) {
  const struct {
    const char* value;
    int places;
    const char* away;
    const char* even;
  } cases[] = {
      {"2.5", 0, "3", "2"},         {"3.5", 0, "4", "4"},
      {"-2.5", 0, "-3", "-2"},      {"2.4999", 0, "2", "2"},
      {"2.5001", 0, "3", "3"},      {"0.125", 2, "0.13", "0.12"},
      {"0.135", 2, "0.14", "0.14"}, {"-0.125", 2, "-0.13", "-0.12"},
      {"10.004", 2, "10", "10"},    {"10.005", 2, "10.01", "10"},
      {"333.3", 0, "333", "333"},   {"1.23", 5, "1.23", "1.23"},
      {"-0.4", 0, "0", "0"},        {"1250", -2, "1300", "1200"},
      {"0", 2, "0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.away, d(c.value).round(c.places, Rounding::HalfAwayFromZero).text()) << c.value;
    EXPECT_EQ(c.even, d(c.value).round(c.places, Rounding::HalfEven).text()) << c.value;
  }
  EXPECT_EQ(Decimal::Integer(13), d("12.5").toInteger(Rounding::HalfAwayFromZero));
  EXPECT_EQ(Decimal::Integer(12), d("12.5").toInteger(Rounding::HalfEven));
  EXPECT_EQ(Decimal::Integer(1200), d("1.2e3").toInteger(Rounding::HalfEven));
}

}  // namespace
}  // namespace dravok::kopru
