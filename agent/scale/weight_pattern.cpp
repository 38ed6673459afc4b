#include "agent/scale/weight_pattern.h"

#include <array>

namespace dravok::scale {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isSign(char c) {
  return c == '-' || c == '+';
}

// In the pattern's order: the first that fits wins.
constexpr std::array<std::string_view, 9> kUnits = {"kg", "KG", "Kg", "g", "G",
                                                    "gr", "GR", "lb", "LB"};

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// The match that starts at `start`, where the scan has found that one starts.
WeightMatch matchAt(std::string_view text, std::size_t start) {
  WeightMatch m;
  std::size_t i = start;
  if (isSign(text[i])) m.sign = text.substr(i++, 1);
  i = skipBlanks(text, i);
  const std::size_t numberStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') && isDigit(text[i + 1])) {
    i += 2;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  m.number = text.substr(numberStart, i - numberStart);
  i = skipBlanks(text, i);
  for (const std::string_view unit : kUnits) {
    if (text.substr(i).starts_with(unit)) {
      m.unit = text.substr(i, unit.size());
      i += unit.size();
      break;
    }
  }
  m.whole = text.substr(start, i - start);
  return m;
}

}  // namespace

std::optional<WeightMatch> findWeight(std::string_view text, std::size_t from) {
  // A match starts at a digit, at a sign followed by blanks and a digit, or at a blank of a run
  // that a digit ends. Every position is looked at a bounded number of times: a blank run is
  // crossed once and its end decides for all of its positions.
  std::size_t p = from;
  while (p < text.size()) {
    const char c = text[p];
    if (isDigit(c)) return matchAt(text, p);
    if (isBlank(c)) {
      const std::size_t end = skipBlanks(text, p);
      if (end < text.size() && isDigit(text[end])) return matchAt(text, p);
      p = end;
      continue;
    }
    if (isSign(c)) {
      const std::size_t end = skipBlanks(text, p + 1);
      if (end < text.size() && isDigit(text[end])) return matchAt(text, p);
      // No blank after the sign starts a match either: the same non-digit ends their run.
      p = end;
      continue;
    }
    ++p;
  }
  return std::nullopt;
}

}  // namespace dravok::scale
