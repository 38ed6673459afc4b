#pragma once
// The bytes a TUF signature covers: the canonical JSON form that securesystemslib writes
// (encode_canonical), and the reading of metadata text that goes with it.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::update {

// Reads text as python-tuf reads a metadata file (Python's json module): exactly one JSON value
// with nothing but white space after it, valid UTF-8, no \u escape of a lone surrogate (Python
// could read it but never sign it), at most kJsonMaxDepth levels deep. A key given twice keeps
// its last value, as there. Numbers keep their kind: integers as int64 or uint64, anything with a
// fraction or an exponent (or beyond 64 bits) as a double.
Result<boost::json::value> parseMetadataJson(std::string_view text);

// The canonical form of v: object keys in ascending order of their code points (UTF-8 byte
// order), no white space, strings with only " and \ escaped and every other character as its
// UTF-8 bytes (control characters too), integers in decimal. A double has no canonical form and
// fails, as it does in securesystemslib.
Result<std::string> canonicalJson(const boost::json::value& v);

}  // namespace dravok::update
