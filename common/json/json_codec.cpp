#include "common/json/json_codec.h"

#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "common/text/ascii.h"
#include "common/text/utf.h"

namespace dravok {

namespace bj = boost::json;

void writeJson(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '<':
        case '>':
        case '&':
          // Keeps a reply harmless when a browser sniffs it as HTML.
          out += "\\u00";
          out.push_back(kLowerHexDigits[c >> 4]);
          out.push_back(kLowerHexDigits[c & 0xF]);
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(kLowerHexDigits[c >> 4]);
            out.push_back(kLowerHexDigits[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = decodeUtf8(s, i);
    if (cp == kReplacementCharacter && i - start == 1) {
      out += "\\ufffd";
    } else if (cp == 0x2028 || cp == 0x2029) {
      // Line and paragraph separators end a line in JavaScript source.
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  out.push_back('"');
}

void writeJson(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // The shortest digits that read back to the same double, from the scientific form.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  int exp10 = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  std::string_view mant = sci.substr(0, e);
  const bool negative = mant.front() == '-';
  if (negative) mant.remove_prefix(1);
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits.push_back(c);
  }
  const double a = std::fabs(d);
  // Plain digits in the everyday range, exponent form only for the very small and very large.
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    out.append(sci.substr(0, e));
    out.push_back('e');
    out.push_back(exp10 < 0 ? '-' : '+');
    out += std::to_string(exp10 < 0 ? -exp10 : exp10);
    return;
  }
  if (negative) out.push_back('-');
  const int point = exp10 + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
}

void writeJson(std::string& out, std::int64_t n) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void writeJson(std::string& out, const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null:
      out += "null";
      break;
    case bj::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      break;
    case bj::kind::int64:
      writeJson(out, v.get_int64());
      break;
    case bj::kind::uint64: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v.get_uint64());
      out.append(buf, r.ptr);
      break;
    }
    case bj::kind::double_:
      writeJson(out, v.get_double());
      break;
    case bj::kind::string:
      writeJson(out, std::string_view(v.get_string()));
      break;
    case bj::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        writeJson(out, item);
      }
      out.push_back(']');
      break;
    }
    case bj::kind::object:
      writeJson(out, v.get_object());
      break;
  }
}

void writeJson(std::string& out, const bj::object& obj) {
  std::vector<const bj::key_value_pair*> items;
  items.reserve(obj.size());
  for (const auto& kv : obj) items.push_back(&kv);
  std::sort(items.begin(), items.end(),
            [](const auto* a, const auto* b) { return a->key() < b->key(); });
  out.push_back('{');
  bool first = true;
  for (const auto* kv : items) {
    if (!first) out.push_back(',');
    first = false;
    writeJson(out, std::string_view(kv->key()));
    out.push_back(':');
    writeJson(out, kv->value());
  }
  out.push_back('}');
}

void JsonMap::write(std::string& out) const {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, encoded] : entries_) {
    if (!first) out.push_back(',');
    first = false;
    writeJson(out, key);
    out.push_back(':');
    out += encoded;
  }
  out.push_back('}');
}

std::string indentJson(std::string_view compact, std::string_view unit) {
  std::string out;
  int depth = 0;
  bool inString = false;
  auto newline = [&](int level) {
    out.push_back('\n');
    for (int k = 0; k < level; ++k) out.append(unit);
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      out.push_back(c);
      if (c == '\\' && i + 1 < compact.size()) {
        out.push_back(compact[++i]);
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        out.push_back(c);
        break;
      case '{':
      case '[': {
        out.push_back(c);
        const char close = c == '{' ? '}' : ']';
        if (i + 1 < compact.size() && compact[i + 1] == close) {
          out.push_back(close);
          ++i;
        } else {
          newline(++depth);
        }
        break;
      }
      case '}':
      case ']':
        newline(--depth);
        out.push_back(c);
        break;
      case ',':
        out.push_back(c);
        newline(depth);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

namespace {

// The code unit of the \uXXXX escape at text[i], or -1 when there is none.
long escapedUnit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hexDigitValue(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The parser refuses a \u escape of a surrogate without its partner (a browser cutting a text
// inside an emoji sends one); browsers and Go's decoder read it as U+FFFD. Such escapes are
// rewritten as \ufffd, inside strings only; nothing when the text has none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text) {
  if (text.find("\\u") == std::string_view::npos) return std::nullopt;
  std::optional<std::string> out;
  std::size_t copied = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString || c == '"') {
      if (c == '"') inString = !inString;
      continue;
    }
    if (c != '\\') continue;
    const long unit = escapedUnit(text, i);
    if (unit < 0) {
      ++i;  // another escape: its character cannot end the string
      continue;
    }
    if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
      i += 11;
      continue;
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      if (!out) out.emplace();
      out->append(text.substr(copied, i - copied));
      out->append("\\ufffd");
      copied = i + 6;
    }
    i += 5;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

// Builds the value as Boost.JSON's own parser does, except that a number with a fraction or an
// exponent is read from its text by a correctly rounded conversion: the reader's own conversion
// misses the nearest double by one unit for many long numbers, and a price read back from a
// double must give exactly the digits that were written.
struct ExactNumberHandler {
  static constexpr std::size_t max_object_size = bj::object::max_size();
  static constexpr std::size_t max_array_size = bj::array::max_size();
  static constexpr std::size_t max_key_size = bj::string::max_size();
  static constexpr std::size_t max_string_size = bj::string::max_size();

  bj::value_stack stack;
  std::string number;  // the current number's text, when it arrives in parts

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) { return true; }
  bool on_object_end(std::size_t n, bj::error_code&) {
    stack.push_object(n);
    return true;
  }
  bool on_array_begin(bj::error_code&) { return true; }
  bool on_array_end(std::size_t n, bj::error_code&) {
    stack.push_array(n);
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    stack.push_key(s);
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
    stack.push_string(s);
    return true;
  }
  bool on_number_part(bj::string_view s, bj::error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, bj::string_view, bj::error_code&) {
    number.clear();
    stack.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code&) {
    number.clear();
    stack.push_uint64(u);
    return true;
  }
  bool on_double(double d, bj::string_view s, bj::error_code&) {
    number.append(s.data(), s.size());
    double exact = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, exact);
    // Out of range, the reader's infinity or zero stands.
    if (ec == std::errc{} && ptr == end) d = exact;
    number.clear();
    stack.push_double(d);
    return true;
  }
  bool on_bool(bool b, bj::error_code&) {
    stack.push_bool(b);
    return true;
  }
  bool on_null(bj::error_code&) {
    stack.push_null();
    return true;
  }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

// The first value of the text; with `whole`, anything after it but white space is an error.
Result<bj::value> parseJsonText(std::string_view text, bool whole) {
  const std::optional<std::string> repaired = withLoneSurrogatesReplaced(text);
  if (repaired) text = *repaired;
  bj::parse_options options;
  options.allow_invalid_utf8 = true;  // such text is kept, with U+FFFD in place of bad bytes
  options.max_depth = kJsonMaxDepth;
  bj::basic_parser<ExactNumberHandler> parser(options);
  parser.handler().stack.reset();
  bj::error_code ec;
  // All the text at once: the parser reads the first value and the white space after it.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (!ec && whole && used < text.size()) ec = bj::error::extra_data;
  if (ec == bj::error::too_deep) return Error{std::string(kJsonTooDeep)};
  if (ec) return Error{ec.message()};
  return parser.handler().stack.release();
}

}  // namespace

Result<bj::value> parseFirstJson(std::string_view text) {
  return parseJsonText(text, false);
}

Result<bj::value> parseJson(std::string_view text) {
  return parseJsonText(text, true);
}

void jsonNumbersToDouble(bj::value& v) {
  switch (v.kind()) {
    case bj::kind::int64:
      v = static_cast<double>(v.get_int64());
      break;
    case bj::kind::uint64:
      v = static_cast<double>(v.get_uint64());
      break;
    case bj::kind::array:
      for (auto& item : v.get_array()) jsonNumbersToDouble(item);
      break;
    case bj::kind::object:
      for (auto& kv : v.get_object()) jsonNumbersToDouble(kv.value());
      break;
    default:
      break;
  }
}

namespace {
const char* kindName(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null:
      return "null";
    case bj::kind::bool_:
      return "bool";
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
      return "number";
    case bj::kind::string:
      return "string";
    case bj::kind::array:
      return "array";
    case bj::kind::object:
      return "object";
  }
  return "value";
}
}  // namespace

Error jsonTypeError(const bj::value& v, std::string_view target) {
  return Error{std::string("cannot decode JSON ") + kindName(v) + " into " + std::string(target)};
}

Status decodeJsonValue(const bj::value& v, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return jsonTypeError(v, "text");
  out = sanitizeUtf8(v.get_string());
  return {};
}

Status decodeJsonValue(const bj::value& v, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_bool()) return jsonTypeError(v, "bool");
  out = v.get_bool();
  return {};
}

Status decodeJsonValue(const bj::value& v, std::int64_t& out) {
  if (v.is_null()) return {};
  if (v.is_int64()) {
    out = v.get_int64();
    return {};
  }
  if (v.is_uint64() &&
      v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(v.get_uint64());
    return {};
  }
  // A fraction, an exponent or a number outside the 64-bit range is not an integer here.
  if (v.is_number()) return Error{"JSON number is not a 64-bit integer"};
  return jsonTypeError(v, "integer");
}

Status decodeJsonValue(const bj::value& v, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return jsonTypeError(v, "number");
  out = v.to_number<double>();
  return {};
}

Status decodeJsonValue(const bj::value& v, bj::object& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return jsonTypeError(v, "object");
  out = v.get_object();
  return {};
}

Status decodeJsonValue(const bj::value& v, bj::value& out) {
  out = v;
  return {};
}

}  // namespace dravok
