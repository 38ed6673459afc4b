// The sale's value rules: numbers from the request, register amounts and quantities, the
// internal code, and item names.
#include <gtest/gtest.h>

#include "bridge-program/sale/item_text.h"
#include "bridge-program/sale/number_rule.h"
#include "bridge-program/sale/register_fields.h"
#include "tests/unit/bridge-program/service/request_body.h"

namespace dravok::kopru {
namespace {

Decimal d(const char* text) {
  return Decimal::parse(text).value();
}

TEST(NumberRule, ReadsJsonNumbersDirectlyAndOtherValuesAsText) {
  const struct {
    const char* json;  // the value of "v"
    const char* want;  // text of the number; nullptr when unreadable
  } cases[] = {
      {"12", "12"},
      {"-3", "-3"},
      {"18446744073709551615", "18446744073709551615"},
      {"12.5", "12.5"},
      {"10.004", "10.004"},
      {"0.1", "0.1"},
      {"1e2", "100"},
      {"\"12,50\"", "12.5"},
      {"\"12.50\"", "12.5"},
      {"\" 7 \"", "7"},
      {"\"-1,5e1\"", "-15"},
      {"\"1.234,56\"", nullptr},  // both separators become points: no number
      {"\"abc\"", nullptr},
      {"\"\"", nullptr},
      {"true", nullptr},
      {"[1]", nullptr},
      {"{\"a\":1}", nullptr},
  };
  for (const auto& c : cases) {
    const bj::object o = requestBody(std::string("{\"v\":") + c.json + "}");
    const auto v = readNumber(o.at("v"));
    if (c.want == nullptr) {
      EXPECT_FALSE(v.has_value()) << c.json;
    } else {
      ASSERT_TRUE(v.has_value()) << c.json;
      EXPECT_EQ(c.want, v->text()) << c.json;
    }
  }
}

TEST(NumberRule, MissingAndNullTakeTheDefaultUnreadableIsZero) {
  const bj::object o = requestBody(R"({"n":null,"bad":"x","good":"2,5"})");
  EXPECT_EQ(Decimal(20), numberOr(o, "missing", 20));
  EXPECT_EQ(Decimal(20), numberOr(o, "n", 20));
  EXPECT_EQ(Decimal(), numberOr(o, "bad", 20));
  EXPECT_EQ(d("2.5"), numberOr(o, "good", 20));
  EXPECT_EQ(d("2.5"), numberOfText("2,5"));
  EXPECT_EQ(Decimal(), numberOfText("?"));
}

// A double read with a one-unit error would write back as other digits; the request reader
// converts number texts correctly rounded, so the shortest form gives the digits sent.
TEST(RequestDecode, NumbersReadBackAsTheDigitsSent) {
  for (const char* text :
       {"0.30000000000000004", "468.03017420987635", "1.4391405068012775", "39055.484721400324",
        "206.33699340747634", "10.004", "0.1", "99999999.99", "1e-7"}) {
    const bj::object o = requestBody(std::string("{\"v\":") + text + "}");
    EXPECT_EQ(Decimal::parse(text).value(), readNumber(o.at("v")).value()) << text;
  }
}

// A browser that cuts a product name inside an emoji sends half a surrogate pair; the sale must
// still go through, with the replacement character where the emoji was.
TEST(RequestDecode, ANameCutInsideAnEmojiStillMakesAnItemLine) {
  const bj::object o = requestBody(R"({"items":[{"name":"çay \ud83c","price":5}]})");
  const std::string name(o.at("items").as_array().at(0).as_object().at("name").as_string());
  EXPECT_EQ("çay \uFFFD", name);
  EXPECT_EQ("ÇAY \uFFFD", upperTurkish(ascii(name, 20)));
}

TEST(RegisterFields, Bcd12IsKurusInTwelveDigitsHalvesAwayFromZero) {
  const struct {
    const char* lira;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"2", "000000000200"},
      {"12.345", "000000001235"},
      {"0.125", "000000000013"},
      {"10.004", "000000001000"},
      {"10.005", "000000001001"},
      {"0", "000000000000"},
      {"-0.004", "000000000000"},
      {"9999999999.99", "999999999999"},
      {"9999999999.994", "999999999999"},
      {"9999999999.995", nullptr},
      {"10000000000", nullptr},
      {"1e400", nullptr},
      {"-0.005", nullptr},
      {"-1", nullptr},
  };
  for (const auto& c : cases) {
    const auto field = bcd12(d(c.lira));
    if (c.want == nullptr) {
      EXPECT_FALSE(field.has_value()) << c.lira << " gave " << field.value_or("");
    } else {
      EXPECT_EQ(c.want, field.value_or("refused")) << c.lira;
    }
  }
}

TEST(RegisterFields, QuantityIsThousandthsHalvesToEven) {
  const struct {
    const char* quantity;
    const char* want;
  } cases[] = {
      {"1", "1000"},      {"1.5", "1500"},    {"0.3333", "333"},  {"0.0005", "0"},
      {"0.0015", "2"},    {"0.0025", "2"},    {"2.0035", "2004"}, {"1e3", "1000000"},
      {"0.12349", "123"}, {"0.0004999", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, quantityField(d(c.quantity))) << c.quantity;
}

TEST(RegisterFields, InnerCodeIsTwoAndElevenDigits) {
  EXPECT_EQ("200000000001", innerCode(1));
  EXPECT_EQ("200000000009", innerCode(9));
  EXPECT_EQ("200000012345", innerCode(12345));
}

TEST(ItemText, AsciiCleansAndCutsByCharacters) {
  const struct {
    const char* text;
    std::size_t max;
    const char* want;
  } cases[] = {
      {"  ekmek  ", 20, "ekmek"},
      {"süt\r\nkakao", 20, "süt  kakao"},
      {"\nçay\n", 20, "çay"},
      {"ĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞ", 20, "ĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞ"},
      {"şişe su 0,5 lt pet", 12, "şişe su 0,5 "},
      {"\u00a0\u3000yarım\u2003", 10, "yarım"},
      {"a\tb", 10, "a\tb"},
      {"😀😀😀", 2, "😀😀"},
      {"", 20, ""},
      {"   ", 20, ""},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, ascii(c.text, c.max)) << c.text;
}

TEST(ItemText, UpperCasesTheTurkishWay) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"ayşe içli", "AYŞE İÇLİ"},
      {"ığdır", "IĞDIR"},
      {"istanbul", "İSTANBUL"},
      {"çöğüş", "ÇÖĞÜŞ"},
      {"kâse", "KÂSE"},
      {"İI", "İI"},
      {"straße", "STRAßE"},  // no one-character upper case: kept
      {"ǆ ǅ", "Ǆ Ǆ"},
      {"ᾀ", "ᾈ"},
      {"ω µ", "Ω Μ"},
      {"12,5 kg x", "12,5 KG X"},
      {"\xff", "\xef\xbf\xbd"},  // a bad byte is one replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, upperTurkish(c.text)) << c.text;
}

TEST(ItemText, UpperTableIsSortedAndChangesEveryListedCharacter) {
  ASSERT_GT(kUpperPairCount, 1000u);
  for (std::size_t i = 0; i < kUpperPairCount; ++i) {
    EXPECT_NE(kUpperPairs[i].from, kUpperPairs[i].to);
    if (i > 0) {
      EXPECT_LT(kUpperPairs[i - 1].from, kUpperPairs[i].from) << i;
    }
  }
}

}  // namespace
}  // namespace dravok::kopru
