// The line probe's variants, labels and summary.
#include "bridge-program/console/line_probe.h"

#include <gtest/gtest.h>

#include "tests/unit/bridge-program/console/console_mode_fixture.h"

namespace dravok::kopru::testing {
namespace {

// Written out from the description of the probe, one line per variant, as the screen shows them.
const char* const kExpectedVariants[] = {
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=20",                                                                             // 1
    "ProcessType=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 TaxRate=20",      // 2
    "ProcessType=1 DepartmentId=1 Amount=1,00 Quantity=1000 UnitPrice=1,00 TaxRate=20",       // 3
    "ProcessType=1 Amount=1,00 Quantity=1000 UnitPrice=1,00 TaxRate=20",                      // 4
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000 UnitPrice=1,00 TaxRate=20",   // 5
    "ProcessType=1 ItemName=DENEME Quantity=1000 UnitPrice=1,00 TaxRate=20",                  // 6
    "ProcessType=1 DepartmentId=1 Quantity=1000 UnitPrice=1,00 TaxRate=20",                   // 7
    "ProcessType=1 Quantity=1000 UnitPrice=1,00 TaxRate=20",                                  // 8
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 UnitPrice=1,00 TaxRate=20",     // 9
    "ProcessType=1 ItemName=DENEME Amount=1,00 UnitPrice=1,00 TaxRate=20",                    // 10
    "ProcessType=1 DepartmentId=1 Amount=1,00 UnitPrice=1,00 TaxRate=20",                     // 11
    "ProcessType=1 Amount=1,00 UnitPrice=1,00 TaxRate=20",                                    // 12
    "ProcessType=1 DepartmentId=1 ItemName=DENEME UnitPrice=1,00 TaxRate=20",                 // 13
    "ProcessType=1 ItemName=DENEME UnitPrice=1,00 TaxRate=20",                                // 14
    "ProcessType=1 DepartmentId=1 UnitPrice=1,00 TaxRate=20",                                 // 15
    "ProcessType=1 UnitPrice=1,00 TaxRate=20",                                                // 16
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 TaxRate=20",      // 17
    "ProcessType=1 ItemName=DENEME Amount=1,00 Quantity=1000 TaxRate=20",                     // 18
    "ProcessType=1 DepartmentId=1 Amount=1,00 Quantity=1000 TaxRate=20",                      // 19
    "ProcessType=1 Amount=1,00 Quantity=1000 TaxRate=20",                                     // 20
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000 TaxRate=20",                  // 21
    "ProcessType=1 ItemName=DENEME Quantity=1000 TaxRate=20",                                 // 22
    "ProcessType=1 DepartmentId=1 Quantity=1000 TaxRate=20",                                  // 23
    "ProcessType=1 Quantity=1000 TaxRate=20",                                                 // 24
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 TaxRate=20",                    // 25
    "ProcessType=1 ItemName=DENEME Amount=1,00 TaxRate=20",                                   // 26
    "ProcessType=1 DepartmentId=1 Amount=1,00 TaxRate=20",                                    // 27
    "ProcessType=1 Amount=1,00 TaxRate=20",                                                   // 28
    "ProcessType=1 DepartmentId=1 ItemName=DENEME TaxRate=20",                                // 29
    "ProcessType=1 ItemName=DENEME TaxRate=20",                                               // 30
    "ProcessType=1 DepartmentId=1 TaxRate=20",                                                // 31
    "ProcessType=1 TaxRate=20",                                                               // 32
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00",  // 33
    "ProcessType=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00",                 // 34
    "ProcessType=1 DepartmentId=1 Amount=1,00 Quantity=1000 UnitPrice=1,00",                  // 35
    "ProcessType=1 Amount=1,00 Quantity=1000 UnitPrice=1,00",                                 // 36
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000 UnitPrice=1,00",              // 37
    "ProcessType=1 ItemName=DENEME Quantity=1000 UnitPrice=1,00",                             // 38
    "ProcessType=1 DepartmentId=1 Quantity=1000 UnitPrice=1,00",                              // 39
    "ProcessType=1 Quantity=1000 UnitPrice=1,00",                                             // 40
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 UnitPrice=1,00",                // 41
    "ProcessType=1 ItemName=DENEME Amount=1,00 UnitPrice=1,00",                               // 42
    "ProcessType=1 DepartmentId=1 Amount=1,00 UnitPrice=1,00",                                // 43
    "ProcessType=1 Amount=1,00 UnitPrice=1,00",                                               // 44
    "ProcessType=1 DepartmentId=1 ItemName=DENEME UnitPrice=1,00",                            // 45
    "ProcessType=1 ItemName=DENEME UnitPrice=1,00",                                           // 46
    "ProcessType=1 DepartmentId=1 UnitPrice=1,00",                                            // 47
    "ProcessType=1 UnitPrice=1,00",                                                           // 48
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000",                 // 49
    "ProcessType=1 ItemName=DENEME Amount=1,00 Quantity=1000",                                // 50
    "ProcessType=1 DepartmentId=1 Amount=1,00 Quantity=1000",                                 // 51
    "ProcessType=1 Amount=1,00 Quantity=1000",                                                // 52
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Quantity=1000",                             // 53
    "ProcessType=1 ItemName=DENEME Quantity=1000",                                            // 54
    "ProcessType=1 DepartmentId=1 Quantity=1000",                                             // 55
    "ProcessType=1 Quantity=1000",                                                            // 56
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00",                               // 57
    "ProcessType=1 ItemName=DENEME Amount=1,00",                                              // 58
    "ProcessType=1 DepartmentId=1 Amount=1,00",                                               // 59
    "ProcessType=1 Amount=1,00",                                                              // 60
    "ProcessType=1 DepartmentId=1 ItemName=DENEME",                                           // 61
    "ProcessType=1 ItemName=DENEME",                                                          // 62
    "ProcessType=1 DepartmentId=1",                                                           // 63
    "ProcessType=1",                                                                          // 64
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=05",  // 65
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=06",  // 66
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=00",  // 67
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=2000",  // 68
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=0020",  // 69
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1000 UnitPrice=1,00 "
    "TaxRate=1",  // 70
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=1 UnitPrice=1,00 "
    "TaxRate=20",  // 71
    "ProcessType=1 DepartmentId=1 ItemName=DENEME Amount=1,00 Quantity=0001000 UnitPrice=1,00 "
    "TaxRate=20",                                 // 72
    "ProcessType=0 DepartmentId=1 Amount=1,00",   // 73
    "ProcessType=2 DepartmentId=1 Amount=1,00",   // 74
    "ProcessType=01 DepartmentId=1 Amount=1,00",  // 75
};

TEST(LineProbe, SeventyFiveVariantsInOrderAsTheScreenShowsThem) {
  const auto& variants = lineProbeVariants();
  ASSERT_EQ(variants.size(), std::size(kExpectedVariants));
  for (std::size_t i = 0; i < variants.size(); ++i) {
    EXPECT_EQ(variantText(variants[i]), kExpectedVariants[i]) << "variant " << i + 1;
  }
}

TEST(LineProbe, RequestsCarryTheRealValuesOfExactlyTheVariantsFields) {
  const auto& variants = lineProbeVariants();
  const std::pair<std::size_t, Fields> cases[] = {
      {1, kFullProbeLine},
      {59, {{"ProcessType", "1"}, {"DepartmentId", "1"}, {"Amount", "000000000100"}}},
      {64, {{"ProcessType", "1"}}},
      {72,
       {{"ProcessType", "1"},
        {"DepartmentId", "1"},
        {"ItemName", "DENEME"},
        {"Amount", "000000000100"},
        {"Quantity", "0001000"},
        {"UnitPrice", "000000000100"},
        {"TaxRate", "20"}}},
      {75, {{"ProcessType", "01"}, {"DepartmentId", "1"}, {"Amount", "000000000100"}}},
  };
  for (const auto& [number, fields] : cases) {
    EXPECT_EQ(textFields(variantRequest(variants[number - 1])), fields) << "variant " << number;
  }
}

TEST(LineProbe, LabelsAreOkTheRegistersNumberOrTheLibrarysResult) {
  struct Case {
    int result;
    const char* internal;
    const char* label;
  };
  const Case cases[] = {
      {0, "0000", "OK"}, {0, "", "OK"},     {0, "0005", "5"},    {0, "0002", "2"},
      {-4, "", "r-4"},   {3, "0012", "12"}, {7, "0000", "r7"},   {0, "-3", "OK"},
      {0, "abc", "OK"},  {-1, "x", "r-1"},  {0, " 244 ", "244"},
  };
  for (const Case& c : cases) {
    CmdResult r{c.result, internal(c.internal)};
    EXPECT_EQ(probeLabel(r), c.label) << c.result << " / " << c.internal;
  }
}

TEST(LineProbe, SummaryListsNumbersUpToTwentyThenCountsThem) {
  ProbeSummary summary;
  for (int n = 1; n <= 21; ++n) summary.record("5", n);
  summary.record("r-4", 22);
  for (int n = 23; n <= 42; ++n) summary.record("2", n);
  summary.record("5", 43);
  summary.record("OK", 44);
  const std::vector<std::string> expected = {
      "  5: 22 değer",
      "  r-4: 22",
      "  2: 23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42",
      "  OK: 44",
  };
  EXPECT_EQ(summary.lines(), expected);
  EXPECT_TRUE(ProbeSummary().lines().empty());
}

}  // namespace
}  // namespace dravok::kopru::testing
