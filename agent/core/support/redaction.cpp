#include "agent/core/support/redaction.h"

#include <array>
#include <regex>

#include "common/json/json_codec.h"
#include "common/text/ascii.h"

namespace dravok::core::support {

namespace bj = boost::json;

namespace {

// A settings field holding any of these is a secret; in logs and journals only the passwords
// and tokens are (their "key" fields are idempotency keys, which support needs to see).
constexpr std::array<std::string_view, 6> kSettingsWords{"token",    "key", "secret",
                                                         "password", "pwd", "şifre"};
constexpr std::array<std::string_view, 5> kTextWords{"token", "secret", "password", "pwd", "şifre"};

template <std::size_t N>
bool holdsAny(std::string_view name, const std::array<std::string_view, N>& words) {
  const std::string lower = toAsciiLower(name);
  for (const std::string_view word : words) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // "Şifre" and "ŞİFRE" beside "şifre": ASCII folding leaves the Turkish capitals as they are.
  for (const std::string_view capital : {"Şifre", "şİfre", "Şİfre"}) {
    if (lower.find(capital) != std::string::npos) return true;
  }
  return false;
}

bool secretInText(std::string_view name) {
  return holdsAny(name, kTextWords);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

bool passesLuhn(std::string_view digits) {
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// Every maximal run of 13 to 19 digits that passes Luhn's check, hidden.
std::string withoutCardNumbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!digit(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && digit(text[end])) ++end;
    const std::string_view run = text.substr(i, end - i);
    if (run.size() >= 13 && run.size() <= 19 && passesLuhn(run)) {
      out += kHidden;
    } else {
      out += run;
    }
    i = end;
  }
  return out;
}

// "name": "value" and name=value pairs whose name is a secret's; compiled once.
const std::regex& quotedField() {
  static const std::regex field(R"re(("([^"\\]|\\.)*"\s*:\s*)"([^"\\]|\\.)*")re");
  return field;
}
const std::regex& plainField() {
  static const std::regex field(R"re(([A-Za-z_][A-Za-z0-9_]*\s*=\s*)([^\s&;,]+))re");
  return field;
}

// Each match of `field` whose name is a secret's with its value hidden; `quoted` tells whether
// the hidden value keeps its quotes.
std::string hideFields(const std::string& text, const std::regex& field, bool quoted) {
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string name = m[1].str();
    out.append(last, m[0].first);
    if (secretInText(name)) {
      out += name;
      out += quoted ? "\"" + std::string(kHidden) + "\"" : std::string(kHidden);
    } else {
      out.append(m[0].first, m[0].second);
    }
    last = m[0].second;
  }
  out.append(last, text.cend());
  return out;
}

void redactValue(bj::value& value) {
  if (auto* object = value.if_object()) {
    for (auto& [name, field] : *object) {
      if (secretName(std::string_view(name.data(), name.size()))) {
        field = std::string(kHidden);
      } else {
        redactValue(field);
      }
    }
  } else if (auto* array = value.if_array()) {
    for (auto& item : *array) redactValue(item);
  } else if (auto* text = value.if_string()) {
    *text = redactText(std::string_view(text->data(), text->size()));
  }
}

}  // namespace

bool secretName(std::string_view name) {
  return holdsAny(name, kSettingsWords);
}

std::string redactText(std::string_view text) {
  std::string out = withoutCardNumbers(text);
  out = hideFields(out, quotedField(), /*quoted=*/true);
  return hideFields(out, plainField(), /*quoted=*/false);
}

std::string redactSettings(std::string_view json) {
  auto parsed = parseJson(json);
  if (!parsed) return redactText(json);
  redactValue(*parsed);
  return bj::serialize(*parsed);
}

}  // namespace dravok::core::support
