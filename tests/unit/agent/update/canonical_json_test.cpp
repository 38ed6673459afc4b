// The canonical form held byte for byte to securesystemslib: canonical.json holds JSON texts and
// what securesystemslib's encode_canonical wrote for each (null where it refuses one), made by
// tools/tuf_fixtures.py. Every signature check of the scenario tests rests on the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "agent/update/canonical_json.h"
#include "common/json/json_codec.h"
#include "tests/unit/agent/update/feed_fixtures.h"

namespace dravok::update {
namespace {

TEST(CanonicalJson, IsSecuresystemslibsFormByteForByte) {
  const auto cases = parseJson(fixture("canonical.json"));
  ASSERT_TRUE(cases) << cases.error().message;
  ASSERT_GT(cases->as_array().size(), 10u);
  for (const auto& c : cases->as_array()) {
    const auto& o = c.as_object();
    const std::string input(o.at("input").as_string());
    SCOPED_TRACE(input);
    auto parsed = parseMetadataJson(input);
    auto canonical = parsed ? canonicalJson(*parsed) : Result<std::string>(parsed.error());
    if (o.at("canonical").is_null() || o.contains("beyond_64_bits")) {
      EXPECT_FALSE(canonical) << *canonical;
    } else {
      ASSERT_TRUE(canonical) << canonical.error().message;
      EXPECT_EQ(*canonical, std::string(o.at("canonical").as_string()));
    }
  }
}

// Texts Python's reader refuses too (or that python-tuf could never sign), so no signature can
// hang on a reading of ours that differs from the signer's.
TEST(CanonicalJson, ReadsNoTextPythonCouldNotHaveSigned) {
  const std::string deep =
      std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
  const std::string refused[] = {
      "{\"a\":\"\xff\"}",       // not UTF-8
      "{\"a\":\"\xc3\"}",       // a sequence cut short
      "\"\\ud800\"",            // a lone surrogate: Python reads it, but cannot encode it
      "{\"a\":1} {\"b\":2}",    // a second value
      "{\"a\":1,}",             // a trailing comma
      "\xef\xbb\xbf{\"a\":1}",  // a byte order mark
      "NaN",
      "[1,2",
      deep,
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(parseMetadataJson(text)) << text;
  }
  EXPECT_TRUE(parseMetadataJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']')));
}

}  // namespace
}  // namespace dravok::update
