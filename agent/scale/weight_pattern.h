#pragma once
// The weight in a scale's reply line, found the way a backtracking ECMAScript engine finds
//   ([-+]?)\s*(\d+(?:[.,]\d+)?)\s*(kg|KG|Kg|g|G|gr|GR|lb|LB)?
// (leftmost start, greedy repetition, the first unit alternative that fits, so "gr" is taken
// as "g"), but by one scan in linear time and constant stack, whatever the reply holds.
// \d is an ASCII digit; \s a space, tab, line feed, form feed or carriage return.

#include <cstddef>
#include <optional>
#include <string_view>

namespace dravok::scale {

struct WeightMatch {
  std::string_view whole;   // the blanks before the number or its sign, through the unit or the
                            // blanks after the number
  std::string_view sign;    // "", "-" or "+"
  std::string_view number;  // digits, optionally a point or comma and more digits
  std::string_view unit;    // "" when no unit follows
};

// The leftmost match starting at or after `from`, or nothing. A match always holds a digit, so
// there is one exactly when a digit is left at or after `from`.
std::optional<WeightMatch> findWeight(std::string_view text, std::size_t from = 0);

}  // namespace dravok::scale
