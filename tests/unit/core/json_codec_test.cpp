/*
 * Exercises the JSON codec in both directions through two small record types, whose Record
 * specializations tie each member to its key. Decoding is checked for the stored values as well as
 * the status, since a type error still leaves the other fields filled. Encoding is compared byte
 * for byte, which pins key order, escapes and number forms. The last tests cover number conversion
 * and indentation, which need no record type.
 */
#include "common/json_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace dravok::json {

struct Item {
  std::string T;
  bool B = false;
};
struct Sample {
  std::string Name;
  std::int64_t Count = 0;
  bool Flag = false;
  std::vector<Item> Items;
  std::vector<std::string> Tags;
  std::string Note;  // left out when empty
};

}  // namespace dravok::json

// The specializations must be declared before the first decode or encode that uses them, so they
// stand between the types and the tests.
template <>
struct dravok::json::Record<dravok::json::Item> {
  static constexpr auto fields = std::make_tuple(field("t", &Item::T), field("b", &Item::B));
};
template <>
struct dravok::json::Record<dravok::json::Sample> {
  // encode writes the fields in this order, and the third argument of note is what leaves it out
  // when empty.
  static constexpr auto fields =
      std::make_tuple(field("name", &Sample::Name), field("count", &Sample::Count),
                      field("flag", &Sample::Flag), field("items", &Sample::Items),
                      field("tags", &Sample::Tags), field("note", &Sample::Note, true));
};

namespace dravok::json {
namespace {

// name, count and flag are the values expected in the Sample afterwards, for failing bodies too: a
// quoted count fails the decode, yet name is still stored as "kept".
struct DecodeCase {
  const char* what;
  std::string body;
  bool ok;
  std::string name;
  std::int64_t count;
  bool flag;
};

TEST(JsonCodec, DecodeRules) {
  // A syntax error stores nothing: the cut body holds a complete name, yet the field stays empty.
  // Integers must be plain digits within int64, so 48.0 and 1e2 fail although their values are
  // whole, and 9223372036854775808 is one past the maximum.
  const DecodeCase cases[] = {
      {"plain", R"({"name":"a","count":3,"flag":true})", true, "a", 3, true},
      {"key case ignored", R"({"NAME":"a","Count":3})", true, "a", 3, false},
      {"exact key wins over folded one", R"({"Name":"folded","name":"exact"})", true, "exact", 0,
       false},
      {"exact key wins even when first", R"({"name":"exact","NAME":"folded"})", true, "folded", 0,
       false},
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
    // A fresh Sample for each case, so a value left by an earlier one can't pass for a decoded
    // one.
    Sample s;
    const Status st = decode(c.body, s);
    EXPECT_EQ(st.ok(), c.ok) << c.what;
    EXPECT_EQ(s.Name, c.name) << c.what;
    EXPECT_EQ(s.Count, c.count) << c.what;
    EXPECT_EQ(s.Flag, c.flag) << c.what;
  }
}

// A null element still takes its place in the list, as an empty Item or string, so later elements
// keep their index. The number given for t in the third item causes the failed status, and the
// tags and name after it are still read.
TEST(JsonCodec, DecodesNestedListsAndKeepsGoingAfterATypeError) {
  Sample s;
  const Status st =
      decode(R"({"items":[{"t":"x","b":true},null,{"t":7}],"tags":["a",null,"b"],"name":"n"})", s);
  EXPECT_FALSE(st.ok());
  ASSERT_EQ(s.Items.size(), 3u);
  EXPECT_EQ(s.Items[0].T, "x");
  EXPECT_TRUE(s.Items[0].B);
  EXPECT_EQ(s.Items[1].T, "");
  EXPECT_EQ(s.Tags, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(s.Name, "n");
}

TEST(JsonCodec, InvalidUtf8InTextBecomesReplacementCharacter) {
  Sample s;
  // The literal is split because \xff followed directly by b would be read as one longer hex
  // escape.
  ASSERT_TRUE(decode("{\"name\":\"a\xff"
                     "b\"}",
                     s)
                  .ok());
  EXPECT_EQ(s.Name,
            "a\xEF\xBF\xBD"
            "b");
}

struct EncodeCase {
  const char* what;
  std::string encoded;
  std::string expected;
};

TEST(JsonCodec, EncodeRules) {
  Sample rec;
  rec.Name = "x";
  rec.Count = -4;
  rec.Items = {{"ç", true}};
  // A Map sorts by byte value, so Z (0x5A) comes before e (0x65), while a record keeps the order
  // of its fields. Doubles get the shortest digits that read back the same, with an exponent at
  // 1e21 and 1e-7 but not at 1e20 and 1e-6.
  const EncodeCase cases[] = {
      {"map keys sorted by bytes", encode(Map().set("ok", true).set("error", "e").set("Z", 1)),
       R"({"Z":1,"error":"e","ok":true})"},
      {"record keeps field order, omits empty note", encode(rec),
       R"({"name":"x","count":-4,"flag":false,"items":[{"t":"ç","b":true}],"tags":[]})"},
      {"html characters escaped", encode(std::string("<a&b>")), R"("\u003ca\u0026b\u003e")"},
      {"line and paragraph separators escaped", encode(std::string("a\u2028b\u2029")),
       R"("a\u2028b\u2029")"},
      {"invalid utf-8 becomes U+FFFD", encode(std::string("a\xff")), R"("a\ufffd")"},
      {"controls escaped", encode(std::string("\n\r\t\x01\"\\")), R"("\n\r\t\u0001\"\\")"},
      {"12.50 written shortest", encode(12.50), "12.5"},
      {"100.0 written as integer", encode(100.0), "100"},
      {"0.1 round trip", encode(0.1), "0.1"},
      {"negative zero", encode(-0.0), "-0"},
      {"large stays plain below 1e21", encode(1e20), "100000000000000000000"},
      {"very large uses exponent", encode(1e21), "1e+21"},
      {"very small uses exponent", encode(1e-7), "1e-7"},
      {"1e-6 stays plain", encode(0.000001), "0.000001"},
      {"boost object sorted", encode(*parseFirst(R"({"b":1,"a":[true,null],"c":"x"})")),
       R"({"a":[true,null],"b":1,"c":"x"})"},
      {"string map", encode(std::map<std::string, std::string>{{"name", "COM1"}, {"device", "d"}}),
       R"({"device":"d","name":"COM1"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encoded, c.expected) << c.what;
}

TEST(JsonCodec, PassThroughNumbersBecomeDoubles) {
  auto v = parseFirst(R"({"amount":12.50,"port":41200,"big":12345678901234567890})");
  ASSERT_TRUE(v.ok());
  // 12345678901234567890 has more digits than a double can hold: the shortest digits that identify
  // the nearest double are 12345678901234567, and zeros fill the remaining places.
  numbersToDouble(*v);
  EXPECT_EQ(encode(*v), R"({"amount":12.5,"big":12345678901234567000,"port":41200})");
}

TEST(JsonCodec, IndentLaysOutOneElementPerLine) {
  // The braces, comma and colon inside the string of d must stay untouched, and empty containers
  // stay closed on one line.
  EXPECT_EQ(indent(R"({"a":["x","y"],"b":{},"c":[],"d":"{,:}"})", "  "),
            "{\n  \"a\": [\n    \"x\",\n    \"y\"\n  ],\n  \"b\": {},\n  \"c\": [],\n  \"d\": "
            "\"{,:}\"\n}");
}

}  // namespace
}  // namespace dravok::json
