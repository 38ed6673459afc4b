#include "agent/scale/scale_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "agent/scale/weight_pattern.h"
#include "common/text/ascii.h"

namespace dravok::scale {

namespace {

bool isTerminator(unsigned char b) {
  return b == 0x03 || b == 0x04 || b == 0x0A || b == 0x0D;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The weight pattern matches exactly where a digit is.
bool hasWeight(std::string_view line) {
  return std::any_of(line.begin(), line.end(), isDigit);
}

ScaleResult failure(std::string raw, std::string message) {
  ScaleResult r;
  r.raw = std::move(raw);
  r.errorText = std::move(message);
  return r;
}

// Digits with one optional point; a comma is always the decimal separator, never thousands.
// Only a number beyond the largest double fails; one below the smallest reads as 0.
bool toDouble(std::string text, double& out) {
  std::replace(text.begin(), text.end(), ',', '.');
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec == std::errc::result_out_of_range) {
    const std::string_view whole(text.data(), std::min(text.find('.'), text.size()));
    if (whole.find_first_not_of('0') != std::string_view::npos) return false;
    out = 0;
    return true;
  }
  return ec == std::errc() && ptr == end;
}

// Step 1: every terminator a line break, printable ASCII as it is, every other byte a space.
std::string sanitised(std::string_view reply) {
  std::string text(reply.size(), ' ');
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const auto b = static_cast<unsigned char>(reply[i]);
    if (isTerminator(b)) {
      text[i] = '\n';
    } else if (b >= 0x20 && b <= 0x7E) {
      text[i] = reply[i];
    }
  }
  return text;
}

// Step 2: the text trimmed of spaces and line breaks, split at every line break; at least one
// line, which may be empty.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const std::string_view body = trimAscii(text, " \n");
  for (std::size_t start = 0;;) {
    const std::size_t end = body.find('\n', start);
    lines.push_back(body.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Step 3: the last line with a number, trimmed. A stream cut by the end of the read window
// leaves an incomplete last line: the nearest complete line with a number is preferred. With no
// such line, the last one, whatever it holds.
std::string_view chosenLine(const std::vector<std::string_view>& lines, std::string_view reply) {
  const bool lastComplete =
      !reply.empty() && isTerminator(static_cast<unsigned char>(reply.back()));
  const std::size_t n = lines.size();
  for (std::size_t i = n; i-- > 0;) {
    const std::string_view candidate = trimAscii(lines[i], " ");
    if (candidate.empty() || (i == n - 1 && n >= 2 && !lastComplete)) continue;
    if (hasWeight(candidate)) return candidate;
  }
  return trimAscii(lines[n - 1], " ");
}

// The weight's match in the line: the longest number (a comma not counted), or, failing that,
// one with a unit after a choice without.
const WeightMatch* bestMatch(const std::vector<WeightMatch>& matches) {
  auto measure = [](const WeightMatch& m) {
    return m.number.size() -
           static_cast<std::size_t>(std::count(m.number.begin(), m.number.end(), ','));
  };
  const WeightMatch* chosen = &matches.front();
  for (const WeightMatch& m : matches) {
    if (measure(m) > measure(*chosen) || (!m.unit.empty() && chosen->unit.empty())) chosen = &m;
  }
  return chosen;
}

// Step 4: the chosen line read as a weight: overload, its numbers, the one chosen of them, and
// that one in kilograms, rounded to three decimals.
ScaleResult readLine(std::string_view line, std::int64_t decimals, std::string raw) {
  const std::string shout = toAsciiUpper(line);
  if (contains(shout, "OVER") || (contains(shout, "OL") && !contains(shout, "LB"))) {
    return failure(std::move(raw), "Terazi aşırı yük gösteriyor.");
  }

  // Left to right, non-overlapping.
  std::vector<WeightMatch> matches;
  for (std::size_t pos = 0;;) {
    const auto m = findWeight(line, pos);
    if (!m) break;
    matches.push_back(*m);
    pos = static_cast<std::size_t>(m->whole.data() + m->whole.size() - line.data());
  }
  if (matches.empty()) {
    return failure(std::move(raw), "Teraziden gelen veri okunamadı: " + std::string(line));
  }
  const WeightMatch& match = *bestMatch(matches);

  double value = 0;
  const std::string number(match.number);
  if (!toDouble(number, value)) {
    return failure(std::move(raw), "Ağırlık okunamadı: " + std::string(match.whole));
  }
  if (number.find_first_of(".,") == std::string::npos && decimals > 0) {
    value /= std::pow(10.0, static_cast<double>(decimals));
  }

  const std::string unit = toAsciiLower(match.unit);
  if (unit == "g" || unit == "gr") {
    value /= 1000;
  } else if (unit == "lb") {
    value *= 0.45359237;
  }
  if (match.sign == "-") value = -value;
  value = std::round(value * 1000) / 1000;
  // Near the largest double the scaling to grams overflows: no weight either.
  if (!std::isfinite(value)) {
    return failure(std::move(raw), "Ağırlık okunamadı: " + std::string(match.whole));
  }

  ScaleResult result;
  result.ok = true;
  result.weight = value;
  result.stable = !(contains(shout, "US") || contains(shout, "S D") || contains(shout, "SD,") ||
                    contains(shout, "?") || contains(shout, "MOTION"));
  result.raw = std::move(raw);
  return result;
}

}  // namespace

std::string printable(std::string_view data) {
  std::string out;
  for (const char ch : data) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b <= 0x7E) {
      out.push_back(ch);
    } else {
      out.push_back('<');
      if (b >= 0x10) out.push_back(kLowerHexDigits[b >> 4]);
      out.push_back(kLowerHexDigits[b & 0xF]);
      out.push_back('>');
    }
    if (out.size() > 300) break;
  }
  return out;
}

ScaleResult parseScale(std::string_view reply, std::int64_t decimals) {
  const std::string text = sanitised(reply);
  const std::string_view line = chosenLine(splitLines(text), reply);
  return readLine(line, decimals, printable(reply));
}

}  // namespace dravok::scale
