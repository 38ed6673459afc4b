#pragma once
// Exact base-10 numbers for money and quantities: a whole coefficient times a power of ten, so
// 0.1 is one tenth, and sums and products are exact. Never a binary fraction on the way.

#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace dravok::kopru {

enum class Rounding { HalfAwayFromZero, HalfEven };

class Decimal {
 public:
  using Integer = boost::multiprecision::cpp_int;

  // Orders of magnitude kept exactly. Beyond them a number reads as ±10^(kMagnitudeLimit + 1)
  // (far too large for any register field) or as 0, so no text can make a number unbounded.
  static constexpr int kMagnitudeLimit = 1000;
  // A text with more digits than this is no number: reading one is quadratic in its length.
  static constexpr std::size_t kMaxDigits = 1000;

  Decimal() = default;
  Decimal(std::int64_t value) : coefficient_(value) {}
  // coefficient × 10^exponent
  Decimal(Integer coefficient, int exponent);

  // A culture-independent decimal text: white space around it, an optional sign, digits with an
  // optional point, an optional exponent ("-1.5e3"). nullopt for anything else, and for more
  // than kMaxDigits digits before the exponent.
  static std::optional<Decimal> parse(std::string_view text);
  // The number that the double's shortest round-trip text writes; an infinity reads as the
  // saturated value of its sign. Not a number reads as 0.
  static Decimal fromDouble(double value);

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const { return Decimal(-coefficient_, exponent_); }
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }

  friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    return compare(a, b) <=> 0;
  }

  int sign() const { return coefficient_.sign(); }
  Decimal abs() const { return sign() < 0 ? -*this : *this; }
  // The value times 10^power.
  Decimal shifted(int power) const { return Decimal(coefficient_, exponent_ + power); }
  // Rounded to this many places after the point.
  Decimal round(int places, Rounding mode) const;
  // The nearest whole number by the rounding mode.
  Integer toInteger(Rounding mode) const;
  // Plain digits with a point where needed and no exponent or trailing zero after the point:
  // "12.5", "-0.003", "100".
  std::string text() const;

 private:
  static int compare(const Decimal& a, const Decimal& b);

  Integer coefficient_;
  int exponent_ = 0;
};

// Writes text(), for logs and test output.
std::ostream& operator<<(std::ostream& out, const Decimal& value);

}  // namespace dravok::kopru
