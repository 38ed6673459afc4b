#pragma once
// One JSON codec for every endpoint and for the bridge, on top of Boost.JSON:
//  - decoding fills a record whose fields start at zero: keys match exactly first, then without
//    regard to ASCII letter case; unknown keys are ignored; null leaves a field as it is; a value
//    of the wrong type fails the decode (other fields are still filled, as far as they go);
//  - encoding is compact, maps have their keys in ascending byte order, records keep field order,
//    < > & U+2028 U+2029 are escaped, invalid UTF-8 becomes U+FFFD and numbers are written in the
//    shortest form that reads back to the same double.

#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/result.h"
#include "common/text/ascii.h"

namespace dravok {

// ---- Record descriptions -------------------------------------------------------------------

template <class C, class M>
struct JsonField {
  std::string_view key;
  M C::*member;
  bool omitEmpty = false;  // left out of the encoding when empty
};

template <class C, class M>
constexpr JsonField<C, M> jsonField(std::string_view key, M C::*member, bool omitEmpty = false) {
  return JsonField<C, M>{key, member, omitEmpty};
}

// Specialise with `static constexpr auto fields = std::make_tuple(jsonField(...), ...);`.
template <class T>
struct JsonRecord;

template <class T>
concept IsJsonRecord = requires {
  JsonRecord<T>::fields;
};

// ---- Encoding ------------------------------------------------------------------------------

// A map reply: keys sorted, each value encoded when it is set.
class JsonMap {
 public:
  template <class T>
  JsonMap& set(const std::string& key, const T& value);
  void write(std::string& out) const;

 private:
  std::map<std::string, std::string> entries_;
};

void writeJson(std::string& out, std::string_view s);
inline void writeJson(std::string& out, const std::string& s) {
  writeJson(out, std::string_view(s));
}
inline void writeJson(std::string& out, const char* s) {
  writeJson(out, std::string_view(s));
}
inline void writeJson(std::string& out, bool b) {
  out += b ? "true" : "false";
}
// Non-finite numbers have no JSON form and are written as null.
void writeJson(std::string& out, double d);
void writeJson(std::string& out, std::int64_t n);
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, std::int64_t>) void writeJson(std::string& out, T n) {
  writeJson(out, static_cast<std::int64_t>(n));
}
// Objects are written as maps, keys in ascending byte order.
void writeJson(std::string& out, const boost::json::value& v);
void writeJson(std::string& out, const boost::json::object& o);
inline void writeJson(std::string& out, const JsonMap& m) {
  m.write(out);
}
template <class T>
void writeJson(std::string& out, const std::vector<T>& list);
template <class T>
void writeJson(std::string& out, const std::map<std::string, T>& map);
template <IsJsonRecord T>
void writeJson(std::string& out, const T& record);

template <class T>
std::string encodeJson(const T& value) {
  std::string out;
  writeJson(out, value);
  return out;
}

// Re-lays compact JSON text with one element per line and the given indent per level
// (empty objects and lists stay "{}" and "[]").
std::string indentJson(std::string_view compact, std::string_view unit);

// ---- Decoding ------------------------------------------------------------------------------

// The deepest nesting of lists and objects that any request, reply or file of ours needs; the
// reader refuses deeper text, which could otherwise exhaust a thread's stack.
inline constexpr std::size_t kJsonMaxDepth = 64;
// The error of such a text.
inline constexpr std::string_view kJsonTooDeep = "JSON en çok 64 düzey iç içe olabilir";

// Parses the first JSON value of `text`; whatever follows it is not looked at. Numbers with a
// fraction or an exponent are read correctly rounded (the nearest double; out of range, an
// infinity or zero), and a \u escape of a surrogate without its partner reads as U+FFFD.
Result<boost::json::value> parseFirstJson(std::string_view text);
// The same for a text that holds one JSON value and nothing after it but white space.
Result<boost::json::value> parseJson(std::string_view text);

// Turns every number into a double, as a value that only passes through us is held.
void jsonNumbersToDouble(boost::json::value& v);

Status decodeJsonValue(const boost::json::value& v, std::string& out);
Status decodeJsonValue(const boost::json::value& v, bool& out);
Status decodeJsonValue(const boost::json::value& v, std::int64_t& out);
Status decodeJsonValue(const boost::json::value& v, double& out);
Status decodeJsonValue(const boost::json::value& v, boost::json::object& out);
Status decodeJsonValue(const boost::json::value& v, boost::json::value& out);
template <class T>
Status decodeJsonValue(const boost::json::value& v, std::vector<T>& out);
template <IsJsonRecord T>
Status decodeJsonValue(const boost::json::value& v, T& out);

// Parses the first value of `body` and decodes it into `out`.
template <class T>
Status decodeJson(std::string_view body, T& out) {
  auto parsed = parseFirstJson(body);
  if (!parsed) return parsed.error();
  return decodeJsonValue(*parsed, out);
}

// ---- Template definitions ------------------------------------------------------------------

// The error of a value that has the wrong type for its target.
Error jsonTypeError(const boost::json::value& v, std::string_view target);

// Whether a member marked omitEmpty is left out of the encoding.
template <class M>
bool isEmptyJsonMember(const M& m) {
  if constexpr (std::is_same_v<M, bool>) {
    return !m;
  } else if constexpr (std::is_arithmetic_v<M>) {
    return m == 0;
  } else if constexpr (requires { m.empty(); }) {
    return m.empty();
  } else {
    return false;
  }
}

template <class T>
JsonMap& JsonMap::set(const std::string& key, const T& value) {
  std::string encoded;
  writeJson(encoded, value);
  entries_[key] = std::move(encoded);
  return *this;
}

template <class T>
void writeJson(std::string& out, const std::vector<T>& list) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : list) {
    if (!first) out.push_back(',');
    first = false;
    writeJson(out, item);
  }
  out.push_back(']');
}

template <class T>
void writeJson(std::string& out, const std::map<std::string, T>& map) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, item] : map) {
    if (!first) out.push_back(',');
    first = false;
    writeJson(out, key);
    out.push_back(':');
    writeJson(out, item);
  }
  out.push_back('}');
}

template <IsJsonRecord T>
void writeJson(std::string& out, const T& record) {
  out.push_back('{');
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& member = record.*(f.member);
              if (f.omitEmpty && isEmptyJsonMember(member)) return;
              if (!first) out.push_back(',');
              first = false;
              writeJson(out, f.key);
              out.push_back(':');
              writeJson(out, member);
            }(),
            ...);
      },
      JsonRecord<T>::fields);
  out.push_back('}');
}

template <class T>
Status decodeJsonValue(const boost::json::value& v, std::vector<T>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return jsonTypeError(v, "list");
  out.clear();
  Status first;
  for (const auto& item : v.get_array()) {
    T element{};
    Status s = item.is_null() ? Status{} : decodeJsonValue(item, element);
    if (!s && first) first = s;
    out.push_back(std::move(element));
  }
  return first;
}

template <IsJsonRecord T>
Status decodeJsonValue(const boost::json::value& v, T& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return jsonTypeError(v, "object");
  Status first;
  for (const auto& kv : v.get_object()) {
    const std::string_view key = kv.key();
    bool matched = false;
    auto tryField = [&](const auto& f, bool exact) {
      if (matched) return;
      if (exact ? f.key != key : !equalsIgnoreAsciiCase(key, f.key)) return;
      matched = true;
      Status s = decodeJsonValue(kv.value(), out.*(f.member));
      if (!s && first) first = s;
    };
    std::apply([&](const auto&... f) { (tryField(f, true), ...); }, JsonRecord<T>::fields);
    std::apply([&](const auto&... f) { (tryField(f, false), ...); }, JsonRecord<T>::fields);
  }
  return first;
}

}  // namespace dravok
