// One request line of the bridge: decoding, the number rule and the sale worked out from it.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "bridge-program/sale/number_rule.h"
#include "bridge-program/sale/register_fields.h"
#include "bridge-program/sale/sale_plan.h"
#include "bridge-program/service/bridge_request.h"
#include "common/text/utf.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace bj = boost::json;
using dravok::kopru::Decimal;

// "007.250" → "7.25", "-0.0" → "0": the text a plain decimal has when it is read exactly.
std::string plainForm(std::string text) {
  bool negative = false;
  if (text.front() == '-') {
    negative = true;
    text.erase(0, 1);
  }
  const auto point = text.find('.');
  if (point != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  const auto firstKept = text.find_first_not_of('0');
  if (firstKept == std::string::npos || text[firstKept] == '.') {
    text.erase(0, firstKept == std::string::npos ? text.size() - 1 : firstKept - 1);
  } else {
    text.erase(0, firstKept);
  }
  if (text == "0") negative = false;
  return negative ? "-" + text : text;
}

// A plain decimal text read by the number rule keeps every digit: no binary floating point on
// the way, whatever the length.
void checkNumberRule(const bj::value& value) {
  static const std::regex plain(R"(-?[0-9]{1,40}([.,][0-9]{1,40})?)");
  if (!value.is_string()) return;
  std::string text(value.as_string());
  if (!std::regex_match(text, plain)) return;
  const std::optional<Decimal> read = dravok::kopru::readNumber(value);
  FUZZ_CHECK(read.has_value());
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  FUZZ_CHECK(read->text() == plainForm(text));
}

void visit(const bj::value& value) {
  checkNumberRule(value);
  if (value.is_object()) {
    for (const auto& member : value.as_object()) visit(member.value());
  } else if (value.is_array()) {
    for (const auto& element : value.as_array()) visit(element);
  }
}

// What a planned sale hands the register is always something the register can take.
void checkPlan(const bj::object& request) {
  const auto plan = dravok::kopru::planSale(request);
  if (!plan) {
    FUZZ_CHECK(!plan.error().message.empty());
    return;
  }
  // The lines win over the amount; lines of no price make a payment of 0, never a negative one.
  FUZZ_CHECK(plan->payment.sign() >= 0);
  const auto amount = dravok::kopru::bcd12(plan->payment);
  FUZZ_CHECK(amount && *amount == plan->paymentAmount);
  FUZZ_CHECK(plan->paymentAmount.size() == 12);
  int number = 0;
  for (const auto& line : plan->lines) {
    FUZZ_CHECK(line.number == ++number);
    FUZZ_CHECK(line.total.round(2, dravok::kopru::Rounding::HalfEven) == line.total);
    FUZZ_CHECK(dravok::isValidUtf8(line.fullName));
  }
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto request = dravok::kopru::decodeRequest(line);
  if (!request) {
    FUZZ_CHECK(!request.error().message.empty());
    return 0;
  }
  visit(request->body);
  checkPlan(request->body);
  return 0;
}
