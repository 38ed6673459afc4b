#include "agent/instance/version_compare.h"

#include <gtest/gtest.h>

namespace dravok::instance {
namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(CompareVersions, NumericComponentByComponent) {
  const VersionCase cases[] = {
      {"3.2.0", "3.2.0", 0},
      {"1.10.0", "1.9.9", 1},  // numeric, not textual
      {"1.9.9", "1.10.0", -1},
      {"3.2", "3.2.0", 0},         // a missing third component is 0
      {"3.2.0.5", "3.2.0", 0},     // a fourth component is ignored
      {"3.2.0.5", "3.2.0.9", 0},   //
      {"3.2.0-beta", "3.2.0", 0},  // the digits before the hyphen count
      {"v2.0.0", "1.0.0", -1},     // a leading letter makes the component 0
      {"x", "0.0.0", 0},           //
      {"", "0.0.0", 0},            //
      {"", "0.0.1", -1},           //
      {"2.0.0", "1.99.99", 1},     // the first difference decides
      {"3.2.1", "3.2.0", 1},       //
      {"1..3", "1.0.3", 0},        // an empty component is 0
      {"03.002.000", "3.2.0", 0},  // leading zeros
      {"9.9.9", "3.2.0", 1},       //
      {"3.2.0", "9.9.9", -1},      //
      {"3.2.12abc", "3.2.12", 0},  // digits up to the first other character
      {"3.2.0", "3.2.0 ", 0},      //
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},     // the largest 64-bit value
      {"99999999999999999999999.0.0", "18446744073709551615.0.0", 0},  // too large: the largest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace dravok::instance
