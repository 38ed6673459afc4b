/*
 * Compares UTF-8 pairs under simple case folding, where one code point maps to one code point
 * whatever the language.
 */
#include "common/text/case_fold.h"

#include <gtest/gtest.h>

namespace dravok {
namespace {

TEST(EqualFold, SimpleCaseFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Final and medial sigma fold together and the Kelvin sign folds to k, but ß does not expand to
  // ss, and neither İ nor ı folds to i.
  const Case cases[] = {
      {"Kasa", "KASA", true},     {"ÇĞÜŞÖ", "çğüşö", true}, {"ΣΑΣ", "σας", true},
      {"\u212A", "k", true},      {"ſ", "S", true},         {"\u1E9E", "ß", true},
      {"İ", "i", false},          {"ı", "I", false},        {"ß", "ss", false},
      {"Kasa", "Kasa ", false},   {"", "", true},           {"a", "", false},
      {"Яндекс", "яНДЕКС", true}, {"Ǆ", "ǆ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace dravok
