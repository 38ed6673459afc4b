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

namespace dravok::json {

namespace bj = boost::json;

// ---- Record descriptions -------------------------------------------------------------------

template <class C, class M>
struct Field {
  std::string_view key;
  M C::*member;
  bool omitEmpty = false;  // left out of the encoding when empty
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member, bool omitEmpty = false) {
  return Field<C, M>{key, member, omitEmpty};
}

// Specialise with `static constexpr auto fields = std::make_tuple(field(...), ...);`.
template <class T>
struct Record;

template <class T>
concept IsRecord = requires {
  Record<T>::fields;
};

// ---- Encoding ------------------------------------------------------------------------------

void writeString(std::string& out, std::string_view s);
void writeNumber(std::string& out, double d);
void writeInteger(std::string& out, std::int64_t n);
// Objects are written as maps, keys in ascending byte order.
void writeValue(std::string& out, const bj::value& v);

// A map reply: keys sorted, each value encoded when it is set.
class Map {
 public:
  template <class T>
  Map& set(const std::string& key, const T& value);
  void write(std::string& out) const;
  bool contains(const std::string& key) const { return entries_.count(key) != 0; }

 private:
  std::map<std::string, std::string> entries_;
};

inline void write(std::string& out, std::string_view s) {
  writeString(out, s);
}
inline void write(std::string& out, const std::string& s) {
  writeString(out, s);
}
inline void write(std::string& out, const char* s) {
  writeString(out, s);
}
inline void write(std::string& out, bool b) {
  out += b ? "true" : "false";
}
inline void write(std::string& out, double d) {
  writeNumber(out, d);
}
inline void write(std::string& out, const bj::value& v) {
  writeValue(out, v);
}
inline void write(std::string& out, const bj::object& o) {
  writeValue(out, bj::value(o));
}
inline void write(std::string& out, const Map& m) {
  m.write(out);
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) void write(std::string& out, T n) {
  writeInteger(out, static_cast<std::int64_t>(n));
}
template <class T>
void write(std::string& out, const std::vector<T>& list);
template <class T>
void write(std::string& out, const std::map<std::string, T>& map);
template <IsRecord T>
void write(std::string& out, const T& record);

template <class T>
std::string encode(const T& value) {
  std::string out;
  write(out, value);
  return out;
}

// Re-lays compact JSON text with one element per line and the given indent per level
// (empty objects and lists stay "{}" and "[]").
std::string indent(std::string_view compact, std::string_view unit);

// ---- Decoding ------------------------------------------------------------------------------

// Parses the first JSON value of `text`; whatever follows it is not looked at.
Result<bj::value> parseFirst(std::string_view text);

// Turns every number into a double, as a value that only passes through us is held.
void numbersToDouble(bj::value& v);

Status decodeValue(const bj::value& v, std::string& out);
Status decodeValue(const bj::value& v, bool& out);
Status decodeValue(const bj::value& v, std::int64_t& out);
Status decodeValue(const bj::value& v, double& out);
Status decodeValue(const bj::value& v, bj::object& out);
Status decodeValue(const bj::value& v, bj::value& out);
template <class T>
Status decodeValue(const bj::value& v, std::vector<T>& out);
template <IsRecord T>
Status decodeValue(const bj::value& v, T& out);

// Parses the first value of `body` and decodes it into `out`.
template <class T>
Status decode(std::string_view body, T& out) {
  auto parsed = parseFirst(body);
  if (!parsed) return parsed.error();
  return decodeValue(*parsed, out);
}

Error typeError(const bj::value& v, std::string_view target);
bool keyMatchesFold(std::string_view key, std::string_view fieldKey);

// ---- Template definitions ------------------------------------------------------------------

template <class T>
Map& Map::set(const std::string& key, const T& value) {
  std::string encoded;
  dravok::json::write(encoded, value);
  entries_[key] = std::move(encoded);
  return *this;
}

template <class T>
void write(std::string& out, const std::vector<T>& list) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : list) {
    if (!first) out.push_back(',');
    first = false;
    write(out, item);
  }
  out.push_back(']');
}

template <class T>
void write(std::string& out, const std::map<std::string, T>& map) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, item] : map) {
    if (!first) out.push_back(',');
    first = false;
    writeString(out, key);
    out.push_back(':');
    write(out, item);
  }
  out.push_back('}');
}

namespace detail {
template <class M>
bool isEmpty(const M& m) {
  if constexpr (std::is_same_v<M, std::string>) {
    return m.empty();
  } else if constexpr (std::is_same_v<M, bool>) {
    return !m;
  } else if constexpr (std::is_arithmetic_v<M>) {
    return m == 0;
  } else if constexpr (requires { m.empty(); }) {
    return m.empty();
  } else {
    return false;
  }
}
}  // namespace detail

template <IsRecord T>
void write(std::string& out, const T& record) {
  out.push_back('{');
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& member = record.*(f.member);
              if (f.omitEmpty && detail::isEmpty(member)) return;
              if (!first) out.push_back(',');
              first = false;
              writeString(out, f.key);
              out.push_back(':');
              write(out, member);
            }(),
            ...);
      },
      Record<T>::fields);
  out.push_back('}');
}

template <class T>
Status decodeValue(const bj::value& v, std::vector<T>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return typeError(v, "list");
  out.clear();
  Status first;
  for (const auto& item : v.get_array()) {
    T element{};
    Status s = item.is_null() ? Status{} : decodeValue(item, element);
    if (!s && first) first = s;
    out.push_back(std::move(element));
  }
  return first;
}

template <IsRecord T>
Status decodeValue(const bj::value& v, T& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return typeError(v, "object");
  Status first;
  for (const auto& kv : v.get_object()) {
    const std::string_view key = kv.key();
    bool matched = false;
    auto tryField = [&](const auto& f, bool exact) {
      if (matched) return;
      if (exact ? f.key != key : !keyMatchesFold(key, f.key)) return;
      matched = true;
      Status s = decodeValue(kv.value(), out.*(f.member));
      if (!s && first) first = s;
    };
    std::apply([&](const auto&... f) { (tryField(f, true), ...); }, Record<T>::fields);
    std::apply([&](const auto&... f) { (tryField(f, false), ...); }, Record<T>::fields);
  }
  return first;
}

}  // namespace dravok::json
