/*
 * Reads metadata text and writes a value back as the one byte sequence that signatures are
 * computed over. write walks the value recursively, appending to a single string; a false from a
 * nested value ends the whole walk, and canonicalJson then returns an error instead of the partial
 * text. The walk relies on its input for a bounded depth, which parseMetadataJson sets with
 * kJsonMaxDepth.
 */
#include "agent/update/canonical_json.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "common/json/json_codec.h"

namespace dravok::update {

namespace bj = boost::json;

namespace {

// A line feed goes out as its raw byte, so the result is meant for signing and need not be valid
// JSON.
void writeString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (const char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// Byte order of UTF-8 text is the order of its code points, which is how Python sorts the keys.
bool keyBefore(const bj::key_value_pair* a, const bj::key_value_pair* b) {
  const std::string_view x = a->key();
  const std::string_view y = b->key();
  // Where char is signed, the byte 0xC3 that begins "é" would be negative and sort before "z"
  // (0x7A); the casts put it after.
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
    return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
  });
}

bool write(std::string& out, const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null:
      out += "null";
      return true;
    case bj::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return true;
    case bj::kind::int64:
      out += std::to_string(v.get_int64());
      return true;
    case bj::kind::uint64:
      out += std::to_string(v.get_uint64());
      return true;
    case bj::kind::double_:
      // Even 1.0 ends here, since the parser holds it as a double.
      return false;
    case bj::kind::string:
      writeString(out, v.get_string());
      return true;
    case bj::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        if (!write(out, item)) return false;
      }
      out.push_back(']');
      return true;
    }
    case bj::kind::object: {
      const auto& object = v.get_object();
      std::vector<const bj::key_value_pair*> members;
      members.reserve(object.size());
      // Sorting pointers leaves the const object as it is and copies no members.
      for (const auto& member : object) members.push_back(&member);
      std::sort(members.begin(), members.end(), keyBefore);
      out.push_back('{');
      bool first = true;
      for (const auto* member : members) {
        if (!first) out.push_back(',');
        first = false;
        writeString(out, member->key());
        out.push_back(':');
        if (!write(out, member->value())) return false;
      }
      out.push_back('}');
      return true;
    }
  }
  return false;
}

}  // namespace

// Numbers stay in the kind the parser chose: turning 3 into a double would make write refuse it.
Result<bj::value> parseMetadataJson(std::string_view text) {
  bj::parse_options options;
  options.max_depth = kJsonMaxDepth;
  bj::error_code ec;
  try {
    bj::value v = bj::parse(text, ec, {}, options);
    if (ec == bj::error::too_deep) return Error{std::string(kJsonTooDeep)};
    if (ec) return Error{"JSON okunamadı: " + ec.message()};
    return v;
  } catch (const std::exception& e) {  // out of memory, or a text beyond Boost.JSON's sizes
    return Error{std::string("JSON okunamadı: ") + e.what()};
  }
}

Result<std::string> canonicalJson(const bj::value& v) {
  std::string out;
  if (!write(out, v)) return Error{"imzalı bölümde kesirli sayı var: kanonik biçimi yok"};
  return out;
}

}  // namespace dravok::update
