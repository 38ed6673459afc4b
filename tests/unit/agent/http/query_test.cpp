#include "agent/http/query.h"

#include <gtest/gtest.h>

namespace dravok::http {
namespace {

TEST(Query, ValuesAreReadAsAPageWritesThem) {
  const struct {
    const char* query;
    std::optional<std::string> printer;
  } cases[] = {
      {"printer=Mutfak", "Mutfak"},
      {"printer=Kasa+2", "Kasa 2"},
      {"printer=Kasa%202", "Kasa 2"},
      {"printer=%C3%96n%20Kasa", "Ön Kasa"},
      {"x=1&printer=Mutfak&printer=Kasa", "Mutfak"},
      {"printer=", ""},
      {"printer", ""},
      {"printers=Mutfak", std::nullopt},
      {"", std::nullopt},
      {"printer=a%2Bb", "a+b"},
  };
  for (const auto& c : cases) {
    Request request;
    request.query = c.query;
    EXPECT_EQ(queryValue(request, "printer"), c.printer) << c.query;
  }
}

}  // namespace
}  // namespace dravok::http
