/*
 * Turns a held receipt into one JSON object and back. Decoding is strict where a wrong value could
 * print the wrong thing: without an id, a printer, a known state, readable base64 or usable breaks
 * there is no receipt at all. The remaining fields fall back to an empty text or 0 when they are
 * missing or of another type.
 */
#include "agent/print/held/held_receipt.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>

#include "common/clock.h"
#include "common/json/json_codec.h"

namespace dravok::print::held {

namespace bj = boost::json;
namespace base64 = boost::beast::detail::base64;

namespace {

// Indexed by the value of HeldReceipt::State in both directions, so the order here must stay that
// of the enum: "sending" is 1 in both. The words are in files on the disk, so a changed one makes
// older files unreadable.
constexpr std::string_view kStates[] = {"waiting", "sending", "unknown"};

std::string textOf(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

// Only a signed integer counts: a fraction or a number in quotes gives 0, like a missing key.
std::int64_t numberOf(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  return v != nullptr && v->is_int64() ? v->get_int64() : 0;
}

}  // namespace

std::string encodeHeld(const HeldReceipt& r) {
  bj::object o;
  o["id"] = r.id;
  o["printer"] = r.printer;
  o["since"] = r.since;
  o["until"] = r.until;
  o["why"] = r.why;
  o["first_line"] = r.firstLine;
  o["key"] = r.key;
  o["doc_name"] = r.docName;
  o["copies"] = r.copies;
  o["width_dots"] = r.widthDots;
  o["state"] = kStates[static_cast<std::size_t>(r.state)];
  // Sized for the padded form, then cut to what the encoder says it wrote: 5 bytes take 8
  // characters.
  std::string bytes(base64::encoded_size(r.bytes.size()), '\0');
  bytes.resize(base64::encode(bytes.data(), r.bytes.data(), r.bytes.size()));
  o["bytes"] = bytes;
  bj::array breaks;
  for (const std::size_t at : r.breaks) breaks.push_back(static_cast<std::int64_t>(at));
  o["breaks"] = std::move(breaks);
  std::string out;
  writeJson(out, o);
  return out;
}

std::optional<HeldReceipt> decodeHeld(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const bj::object& o = parsed->get_object();
  HeldReceipt r;
  r.id = textOf(o, "id");
  r.printer = textOf(o, "printer");
  if (r.id.empty() || r.printer.empty()) return std::nullopt;
  r.since = numberOf(o, "since");
  r.until = numberOf(o, "until");
  r.why = textOf(o, "why");
  r.firstLine = textOf(o, "first_line");
  r.key = textOf(o, "key");
  r.docName = textOf(o, "doc_name");
  r.copies = numberOf(o, "copies");
  r.widthDots = static_cast<int>(numberOf(o, "width_dots"));
  const std::string state = textOf(o, "state");
  bool known = false;
  for (std::size_t i = 0; i < std::size(kStates); ++i) {
    if (state == kStates[i]) {
      r.state = static_cast<HeldReceipt::State>(i);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  const std::string encoded = textOf(o, "bytes");
  // An upper bound that ignores padding: 8 characters make room for 6 bytes, and the resize below
  // cuts that to the 5 really written.
  r.bytes.resize(base64::decoded_size(encoded.size()));
  const auto [written, read] = base64::decode(r.bytes.data(), encoded.data(), encoded.size());
  // The decoder stops at the padding; anything else left over is no base64.
  if (encoded.find_first_not_of('=', read) != std::string::npos) return std::nullopt;
  r.bytes.resize(written);
  if (const bj::value* breaks = o.if_contains("breaks"); breaks != nullptr && breaks->is_array()) {
    for (const bj::value& at : breaks->get_array()) {
      // A negative offset would become a huge one as std::size_t, so it spoils the whole file. A
      // missing list is allowed and leaves no breaks.
      if (!at.is_int64() || at.get_int64() < 0) return std::nullopt;
      r.breaks.push_back(static_cast<std::size_t>(at.get_int64()));
    }
  }
  return r;
}

std::string isoTime(std::int64_t seconds) {
  return isoUtc(std::chrono::sys_seconds{std::chrono::seconds(seconds)});
}

}  // namespace dravok::print::held
