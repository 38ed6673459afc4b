#include "common/json/json_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace dravok {
namespace {

struct Item {
  std::string text;
  bool bold = false;
};
struct Sample {
  std::string name;
  std::int64_t count = 0;
  bool flag = false;
  std::vector<Item> items;
  std::vector<std::string> tags;
  std::string note;  // left out when empty
};

}  // namespace
}  // namespace dravok

template <>
struct dravok::JsonRecord<dravok::Item> {
  static constexpr auto fields =
      std::make_tuple(jsonField("t", &Item::text), jsonField("b", &Item::bold));
};
template <>
struct dravok::JsonRecord<dravok::Sample> {
  static constexpr auto fields =
      std::make_tuple(jsonField("name", &Sample::name), jsonField("count", &Sample::count),
                      jsonField("flag", &Sample::flag), jsonField("items", &Sample::items),
                      jsonField("tags", &Sample::tags), jsonField("note", &Sample::note, true));
};

namespace dravok {
namespace {

struct DecodeCase {
  const char* what;
  std::string body;
  bool ok;
  std::string name;
  std::int64_t count;
  bool flag;
};

TEST(JsonCodec, DecodeRules) {
  const DecodeCase cases[] = {
      {"plain", R"({"name":"a","count":3,"flag":true})", true, "a", 3, true},
      {"key case ignored", R"({"NAME":"a","Count":3})", true, "a", 3, false},
      {"exact key wins over folded one", R"({"Name":"folded","name":"exact"})", true, "exact", 0,
       false},
      {"a later folded key overwrites an exact one", R"({"name":"exact","NAME":"folded"})", true,
       "folded", 0, false},
      {"unknown keys ignored", R"({"other":[1,2],"name":"a"})", true, "a", 0, false},
      {"null leaves zero", R"({"name":null,"count":null,"flag":null})", true, "", 0, false},
      {"only the first value is read", R"({"name":"a"} trailing {garbage)", true, "a", 0, false},
      {"largest int64", R"({"count":9223372036854775807})", true, "", INT64_MAX, false},
      {"smallest int64", R"({"count":-9223372036854775808})", true, "", INT64_MIN, false},
      {"quoted integer fails", R"({"count":"3","name":"kept"})", false, "kept", 0, false},
      {"fractional integer fails", R"({"count":48.0})", false, "", 0, false},
      {"exponent integer fails", R"({"count":1e2})", false, "", 0, false},
      {"integer out of range fails", R"({"count":9223372036854775808})", false, "", 0, false},
      {"non-bool for bool fails", R"({"flag":1})", false, "", 0, false},
      {"number for text fails", R"({"name":5})", false, "", 0, false},
      {"array for record fails", R"([1,2])", false, "", 0, false},
      {"empty body fails", "", false, "", 0, false},
      {"cut body fails", R"({"name":"a")", false, "", 0, false},
      {"malformed fails", R"({name:"a"})", false, "", 0, false},
      {"top-level null decodes to zero", "null", true, "", 0, false},
  };
  for (const auto& c : cases) {
    Sample s;
    const Status st = decodeJson(c.body, s);
    EXPECT_EQ(st.ok(), c.ok) << c.what;
    EXPECT_EQ(s.name, c.name) << c.what;
    EXPECT_EQ(s.count, c.count) << c.what;
    EXPECT_EQ(s.flag, c.flag) << c.what;
  }
}

TEST(JsonCodec, DecodesNestedListsAndKeepsGoingAfterATypeError) {
  Sample s;
  const Status st = decodeJson(
      R"({"items":[{"t":"x","b":true},null,{"t":7}],"tags":["a",null,"b"],"name":"n"})", s);
  EXPECT_FALSE(st.ok());
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].text, "x");
  EXPECT_TRUE(s.items[0].bold);
  EXPECT_EQ(s.items[1].text, "");
  EXPECT_EQ(s.tags, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(s.name, "n");
}

TEST(JsonCodec, InvalidUtf8InTextBecomesReplacementCharacter) {
  Sample s;
  ASSERT_TRUE(decodeJson("{\"name\":\"a\xff"
                         "b\"}",
                         s)
                  .ok());
  EXPECT_EQ(s.name,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(JsonCodec, SurrogateEscapeWithoutItsPartnerBecomesReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {R"("Çay \ud83c")", "Çay " + fffd},
      {R"("\ud83cb")", fffd + "b"},
      {R"("\udf4e")", fffd},
      {R"("\uDBFF\uDBFF")", fffd + fffd},
      {R"("\ud83c\ud83c\udf4e")", fffd + "\U0001F34E"},
      {R"("\ud83c\u0041\udc00")", fffd + "A" + fffd},
      {R"("\udf4e\ud83c")", fffd + fffd},
      {R"("\ud83c\udf4e")", "\U0001F34E"},
      {R"("\\ud83c")", "\\ud83c"},
      {R"("\"\ud83c\"")", "\"" + fffd + "\""},
  };
  for (const auto& [text, expected] : cases) {
    Sample s;
    const std::string body = R"({"name":)" + text + R"(,"items":[{"t":)" + text + "}]}";
    ASSERT_TRUE(decodeJson(body, s).ok()) << text;
    EXPECT_EQ(s.name, expected) << text;
    ASSERT_EQ(s.items.size(), 1u) << text;
    EXPECT_EQ(s.items[0].text, expected) << text;
  }
  // In a key too; a body cut inside the escape still fails.
  Sample s;
  ASSERT_TRUE(decodeJson(R"({"na\ud800me":"x","name":"y"})", s).ok());
  EXPECT_EQ(s.name, "y");
  EXPECT_FALSE(decodeJson(R"({"name":"\ud83c)", s).ok());
  EXPECT_FALSE(decodeJson(R"({"name":"\ud8)", s).ok());
}

// Boost.JSON's own conversion misses the nearest double by one unit for many long numbers; the
// reader converts every number text correctly rounded, so the shortest form gives back the digits.
TEST(JsonCodec, NumbersAreReadCorrectlyRounded) {
  const struct {
    const char* text;
    double want;
  } cases[] = {
      {"468.03017420987635", 468.03017420987635},
      {"0.30000000000000004", 0.30000000000000004},
      {"1.4391405068012775", 1.4391405068012775},
      {"39055.484721400324", 39055.484721400324},
      {"-0.0", -0.0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
  };
  for (const auto& c : cases) {
    auto v = parseJson(std::string("{\"v\":") + c.text + "}");
    ASSERT_TRUE(v.ok()) << c.text;
    const double got = v->as_object().at("v").as_double();
    EXPECT_EQ(c.want, got) << c.text;
    EXPECT_EQ(std::signbit(c.want), std::signbit(got)) << c.text;
    EXPECT_EQ(c.want, std::strtod(c.text, nullptr)) << "the table itself: " << c.text;
  }
  auto first = parseFirstJson("{\"v\":0.1} and more");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(0.1, first->as_object().at("v").as_double());
  EXPECT_FALSE(parseJson("{\"v\":0.1} and more").ok());
  EXPECT_TRUE(parseJson(" {} \r\n").ok());
}

TEST(JsonCodec, NestingIsReadUpToSixtyFourLevels) {
  const auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"a\":";
    text += "1";
    for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
    return text;
  };
  const auto deepest = parseJson(nested(kJsonMaxDepth));
  ASSERT_TRUE(deepest.ok()) << deepest.error().message;
  // Written back the same, without copying it first.
  EXPECT_EQ(encodeJson(*deepest), nested(kJsonMaxDepth));
  EXPECT_EQ(encodeJson(deepest->as_object()), nested(kJsonMaxDepth));
  for (const std::size_t depth : {kJsonMaxDepth + 1, std::size_t{7500}}) {
    const auto refused = parseJson(nested(depth));
    ASSERT_FALSE(refused.ok()) << depth;
    EXPECT_EQ(refused.error().message, kJsonTooDeep) << depth;
  }
  // Only the nesting is refused: the same depth of text is fine.
  EXPECT_TRUE(parseJson("\"" + std::string(7500, '[') + "\"").ok());
}

struct EncodeCase {
  const char* what;
  std::string encoded;
  std::string expected;
};

TEST(JsonCodec, EncodeRules) {
  Sample rec;
  rec.name = "x";
  rec.count = -4;
  rec.items = {{"ç", true}};
  const EncodeCase cases[] = {
      {"map keys sorted by bytes",
       encodeJson(JsonMap().set("ok", true).set("error", "e").set("Z", 1)),
       R"({"Z":1,"error":"e","ok":true})"},
      {"record keeps field order, omits empty note", encodeJson(rec),
       R"({"name":"x","count":-4,"flag":false,"items":[{"t":"ç","b":true}],"tags":[]})"},
      {"html characters escaped", encodeJson(std::string("<a&b>")), R"("\u003ca\u0026b\u003e")"},
      {"line and paragraph separators escaped", encodeJson(std::string("a\u2028b\u2029")),
       R"("a\u2028b\u2029")"},
      {"invalid utf-8 becomes U+FFFD", encodeJson(std::string("a\xff")), R"("a\ufffd")"},
      {"controls escaped", encodeJson(std::string("\n\r\t\x01\"\\")), R"("\n\r\t\u0001\"\\")"},
      {"12.50 written shortest", encodeJson(12.50), "12.5"},
      {"100.0 written as integer", encodeJson(100.0), "100"},
      {"0.1 round trip", encodeJson(0.1), "0.1"},
      {"negative zero", encodeJson(-0.0), "-0"},
      {"large stays plain below 1e21", encodeJson(1e20), "100000000000000000000"},
      {"very large uses exponent", encodeJson(1e21), "1e+21"},
      {"very small uses exponent", encodeJson(1e-7), "1e-7"},
      {"1e-6 stays plain", encodeJson(0.000001), "0.000001"},
      {"boost object sorted", encodeJson(*parseFirstJson(R"({"b":1,"a":[true,null],"c":"x"})")),
       R"({"a":[true,null],"b":1,"c":"x"})"},
      {"string map",
       encodeJson(std::map<std::string, std::string>{{"name", "COM1"}, {"device", "d"}}),
       R"({"device":"d","name":"COM1"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encoded, c.expected) << c.what;
}

TEST(JsonCodec, PassThroughNumbersBecomeDoubles) {
  auto v = parseFirstJson(R"({"amount":12.50,"port":41200,"big":12345678901234567890})");
  ASSERT_TRUE(v.ok());
  jsonNumbersToDouble(*v);
  EXPECT_EQ(encodeJson(*v), R"({"amount":12.5,"big":12345678901234567000,"port":41200})");
}

TEST(JsonCodec, IndentLaysOutOneElementPerLine) {
  EXPECT_EQ(indentJson(R"({"a":["x","y"],"b":{},"c":[],"d":"{,:}"})", "  "),
            "{\n  \"a\": [\n    \"x\",\n    \"y\"\n  ],\n  \"b\": {},\n  \"c\": [],\n  \"d\": "
            "\"{,:}\"\n}");
}

}  // namespace
}  // namespace dravok
