/*
 * Holds a number as a big integer times a power of ten. Text and doubles both enter through parse,
 * which strips outer zeros and bounds the size. Arithmetic and comparison bring two values to the
 * smaller exponent, so nothing is lost. Digits are dropped only in round, which toInteger builds
 * on.
 */
#include "bridge-program/sale/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <utility>

#include "common/text/ascii.h"

namespace dravok::kopru {

namespace {

using Integer = Decimal::Integer;

// n must not be negative, since the cast to unsigned would turn it into a huge power; callers
// subtract the smaller exponent or return early.
Integer pow10(long long n) {
  return boost::multiprecision::pow(Integer(10), static_cast<unsigned>(n));
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

Decimal saturated(bool negative) {
  return Decimal(negative ? -1 : 1, Decimal::kMagnitudeLimit + 1);
}

}  // namespace

Decimal::Decimal(Integer coefficient, int exponent)
    : coefficient_(std::move(coefficient)), exponent_(exponent) {}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  text = trimAscii(text);

  std::size_t i = 0;
  const auto at = [&](auto test) { return i < text.size() && test(text[i]); };
  bool negative = false;
  if (at([](char c) { return c == '+' || c == '-'; })) negative = text[i++] == '-';

  std::string digits;
  long long exponent = 0;
  while (at(isDigit)) digits.push_back(text[i++]);
  if (at([](char c) { return c == '.'; })) {
    ++i;
    while (at(isDigit)) {
      digits.push_back(text[i++]);
      --exponent;
    }
  }
  // Leading and trailing zeros count towards the limit too. A lone point or sign has no digits and
  // is refused here, while ".5" and "5." pass.
  if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;

  if (at([](char c) { return c == 'e' || c == 'E'; })) {
    ++i;
    bool negativeExponent = false;
    if (at([](char c) { return c == '+' || c == '-'; })) negativeExponent = text[i++] == '-';
    if (!at(isDigit)) return std::nullopt;
    long long e = 0;
    // Past a billion the exponent only says "far out of range"; it stops growing there.
    while (at(isDigit)) {
      if (e < 1'000'000'000) e = e * 10 + (text[i] - '0');
      ++i;
    }
    exponent += negativeExponent ? -e : e;
  }
  if (i != text.size()) return std::nullopt;

  // Outer zeros go: "1200" becomes 12 with exponent 2. Leading ones must, because cpp_int reads a
  // text starting with 0 as octal.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal();
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long long>(digits.size() - 1 - last);
  digits = digits.substr(first, last + 1 - first);

  // The power of ten of the first digit: "12.5e3" is 125 with exponent 2, so 2 + 3 - 1 = 4.
  // Bounding it, with the digit limit, also keeps the exponent within int for the cast below.
  const long long magnitude = exponent + static_cast<long long>(digits.size()) - 1;
  if (magnitude > kMagnitudeLimit) return saturated(negative);
  if (magnitude < -kMagnitudeLimit) return Decimal();
  Integer coefficient(digits);
  if (negative) coefficient = -coefficient;
  return Decimal(std::move(coefficient), static_cast<int>(exponent));
}

Decimal Decimal::fromDouble(double value) {
  if (std::isnan(value)) return Decimal();
  if (std::isinf(value)) return saturated(value < 0);
  // The shortest text that reads back as this double: the digits the sender wrote, when it
  // wrote a number of up to 15 significant digits or any double's own shortest form.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // parse accepts every finite form to_chars writes, such as "1e+22", so the optional is never
  // empty here.
  return *parse(std::string_view(buffer, written.ptr - buffer));
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
  // With the smaller exponent neither side needs a division: 2 against 1.5 compares 20 with 15.
  // Equal values with different exponents compare equal.
  const int exponent = std::min(a.exponent_, b.exponent_);
  const Integer ca = a.coefficient_ * pow10(a.exponent_ - exponent);
  const Integer cb = b.coefficient_ * pow10(b.exponent_ - exponent);
  return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

// The sum isn't reduced: 0.5 + 0.5 is held as 10 with exponent -1, and text() drops the zero.
Decimal operator+(const Decimal& a, const Decimal& b) {
  const int exponent = std::min(a.exponent_, b.exponent_);
  return Decimal(a.coefficient_ * pow10(a.exponent_ - exponent) +
                     b.coefficient_ * pow10(b.exponent_ - exponent),
                 exponent);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  return a + -b;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal(a.coefficient_ * b.coefficient_, a.exponent_ + b.exponent_);
}

Decimal Decimal::round(int places, Rounding mode) const {
  if (exponent_ >= -places) return *this;
  // Rounding 2.345 to 2 places divides 2345 by 10, giving 234 remainder 5, an exact half. Away
  // from zero gives 2.35; half to even keeps 2.34, as 234 is even. Dividing the absolute value
  // treats negatives alike.
  const Integer unit = pow10(-static_cast<long long>(places) - exponent_);
  Integer quotient, remainder;
  boost::multiprecision::divide_qr(Integer(boost::multiprecision::abs(coefficient_)), unit,
                                   quotient, remainder);
  const Integer twice = remainder * 2;
  const bool up = twice > unit || (twice == unit && (mode == Rounding::HalfAwayFromZero ||
                                                     boost::multiprecision::bit_test(quotient, 0)));
  if (up) ++quotient;
  return Decimal(sign() < 0 ? Integer(-quotient) : quotient, -places);
}

Decimal::Integer Decimal::toInteger(Rounding mode) const {
  const Decimal whole = round(0, mode);
  // An early return from round can leave a positive exponent, so 12 with exponent 2 still has to
  // become 1200.
  return whole.exponent_ >= 0 ? whole.coefficient_ * pow10(whole.exponent_) : whole.coefficient_;
}

std::string Decimal::text() const {
  if (coefficient_ == 0) return "0";
  std::string digits = Integer(boost::multiprecision::abs(coefficient_)).str();
  if (exponent_ >= 0) {
    digits.append(static_cast<std::size_t>(exponent_), '0');
  } else {
    const auto places = static_cast<std::size_t>(-static_cast<long long>(exponent_));
    // Ensures a digit before the point: 3 with exponent -3 is padded to "0003", then becomes
    // "0.003".
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
  }
  return sign() < 0 ? "-" + digits : digits;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) {
  return out << value.text();
}

}  // namespace dravok::kopru
