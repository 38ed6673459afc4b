// Reading JSON: the first value of a text, numbers correctly rounded, lone surrogate escapes as
// U+FFFD, nesting bounded.
#include "common/json/json_codec.h"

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

}  // namespace dravok
