/*
 * Turns the bytes of the four metadata files into typed roles, refusing what is malformed. Each
 * parser runs the same path: parse the JSON, read the shared envelope, read the role's own fields,
 * then finish(). One Reader per file gathers the first error, so fields can be read in a row and
 * the error checked later, but it must be checked before a pointer is dereferenced or a result
 * handed out. Signatures are checked here only for form; the canonical bytes they cover are
 * returned along with them.
 */
#include "agent/update/tuf_metadata.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "agent/update/canonical_json.h"
#include "agent/update/crypto.h"
#include "common/clock.h"

namespace dravok::update {

namespace bj = boost::json;

namespace {

// Reads fields of the parsed file, remembering the first one that is missing or of the wrong
// type; the values it returns after that are placeholders that nobody uses.
class Reader {
 public:
  // Once set, it stays set for the whole file, so a result may be used only while this is empty.
  std::optional<Error> error;

  void fail(std::string message) {
    // The first error is kept because later ones are often just its consequences.
    if (!error) error = Error{std::move(message)};
  }

  const bj::object* object(const bj::value* v, const std::string& path) {
    // A null comes from a field whose absence was already dealt with, so it passes through without
    // a new error. This is what lets the readers be chained.
    if (v == nullptr) return nullptr;
    if (!v->is_object()) {
      fail(path + " bir nesne değil");
      return nullptr;
    }
    return &v->get_object();
  }

  // A field that must be there (null counts as missing).
  const bj::value* required(const bj::object* o, std::string_view key, const std::string& path) {
    if (o == nullptr) return nullptr;
    const bj::value* v = o->if_contains(key);
    if (v == nullptr || v->is_null()) {
      fail(path + " alanı yok");
      return nullptr;
    }
    return v;
  }

  // A field that may be left out; python-tuf reads a null as left out too.
  static const bj::value* optional(const bj::object* o, std::string_view key) {
    if (o == nullptr) return nullptr;
    const bj::value* v = o->if_contains(key);
    return v == nullptr || v->is_null() ? nullptr : v;
  }

  const bj::object* objectField(const bj::object* o, std::string_view key,
                                const std::string& path) {
    return object(required(o, key, path), path);
  }

  std::string string(const bj::value* v, const std::string& path) {
    if (v == nullptr) return {};
    if (!v->is_string()) {
      fail(path + " bir metin değil");
      return {};
    }
    return std::string(v->get_string());
  }

  std::string stringField(const bj::object* o, std::string_view key, const std::string& path) {
    return string(required(o, key, path), path);
  }

  std::uint64_t count(const bj::value* v, const std::string& path, std::uint64_t least) {
    // The least allowed value serves as placeholder, so a missing field does not also raise a
    // range error.
    if (v == nullptr) return least;
    std::uint64_t n = 0;
    // Boost.JSON parses 5 as int64 and uses uint64 only for numbers too large for that, such as
    // 9223372036854775808, so both kinds must be accepted. A number written as 1.0 is a double and
    // is refused.
    if (v->is_uint64()) {
      n = v->get_uint64();
    } else if (v->is_int64() && v->get_int64() >= 0) {
      n = static_cast<std::uint64_t>(v->get_int64());
    } else if (v->is_int64()) {
      fail(path + " eksi olamaz");
      return least;
    } else {
      fail(path + " bir tamsayı değil");
      return least;
    }
    // Too small a number is recorded as an error but still returned; the caller notices it through
    // the error, not the value.
    if (n < least) fail(path + " en az " + std::to_string(least) + " olmalı");
    return n;
  }

  std::uint64_t countField(const bj::object* o, std::string_view key, const std::string& path,
                           std::uint64_t least) {
    return count(required(o, key, path), path, least);
  }

  // Algorithm names and digests, at least one when given.
  Hashes hashes(const bj::value* v, const std::string& path) {
    Hashes out;
    const bj::object* o = object(v, path);
    if (o == nullptr) return out;
    // An empty object would name no digest to check the file against, so it is an error, unlike a
    // hashes field left out where that is allowed.
    if (o->empty()) fail(path + " boş");
    for (const auto& member : *o) {
      out.emplace_back(std::string(member.key()),
                       string(&member.value(), path + "." + std::string(member.key())));
    }
    return out;
  }

  MetaFile metaFile(const bj::value* v, const std::string& path) {
    MetaFile meta;
    const bj::object* o = object(v, path);
    if (o == nullptr) return meta;
    // The version is compulsory and starts at 1; length and hashes stay unset when the file leaves
    // them out.
    meta.version = countField(o, "version", path + ".version", 1);
    if (const bj::value* length = optional(o, "length")) {
      meta.length = count(length, path + ".length", 0);
    }
    if (const bj::value* hashes = optional(o, "hashes"))
      meta.hashes = this->hashes(hashes, path + ".hashes");
    return meta;
  }
};

// "1.0.31" or "1.0": two or three groups of digits, the first one 1.
bool supportedFormatVersion(std::string_view s) {
  // For "1.0.31" the loop takes "1", "0" and "31", giving three groups with "1" first. For "1."
  // the text left after the dot is empty, which counts as an empty group and is refused.
  int groups = 0;
  std::string_view first;
  while (true) {
    const auto dot = s.find('.');
    // Without a further dot the position is npos, so substr takes all that is left.
    const std::string_view group = s.substr(0, dot);
    if (group.empty() || group.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    if (++groups == 1) first = group;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  // "1" alone has too few groups and "2.0" the wrong first one; the later groups may hold any
  // digits.
  return (groups == 2 || groups == 3) && first == "1";
}

// The "signed" object of a parsed file (which the caller keeps), its common fields read and its
// signatures checked for form.
struct Parsed {
  // Points into the caller's document, so that document must outlive this struct.
  const bj::object* signedPart = nullptr;
  Common common;
  Envelope envelope;
};

// Reads what the four files have in common. The signatures are gathered first, then the type,
// version, format version and expiry, and last the canonical form. On success signedPart is not
// null, so the role parsers can read from it.
Result<Parsed> parseEnvelope(const bj::value& document, std::string_view roleName, Reader& r) {
  Parsed p;
  const bj::object* top = r.object(&document, "dosya");
  const bj::value* signedValue = r.required(top, "signed", "signed");
  p.signedPart = r.object(signedValue, "signed");
  const bj::value* signatures = r.required(top, "signatures", "signatures");
  // Must come before the signatures are used, since the pointer is null when the field is missing.
  if (r.error) return *r.error;

  if (!signatures->is_array()) return Error{"signatures bir liste değil"};
  std::set<std::string> seen;
  for (const auto& item : signatures->get_array()) {
    const bj::object* s = r.object(&item, "signatures[]");
    Signature sig{r.stringField(s, "keyid", "signatures[].keyid"),
                  r.stringField(s, "sig", "signatures[].sig")};
    if (r.error) return *r.error;
    // One entry per key id, so a single key cannot be counted twice towards a role's threshold.
    if (!seen.insert(sig.keyid).second) {
      return Error{"signatures: aynı anahtarın iki imzası var (" + sig.keyid + ")"};
    }
    p.envelope.signatures.push_back(std::move(sig));
  }

  const std::string type = r.stringField(p.signedPart, "_type", "signed._type");
  // The type ties a file to its role, so a correctly signed file of one role cannot stand in for
  // another. With an error already recorded the text is a placeholder, and the comparison would
  // report the wrong fault.
  if (!r.error && type != roleName) {
    return Error{"signed._type \"" + type + "\", beklenen \"" + std::string(roleName) + "\""};
  }
  p.common.version = r.countField(p.signedPart, "version", "signed.version", 1);
  p.common.formatVersion = r.stringField(p.signedPart, "spec_version", "signed.spec_version");
  if (!r.error && !supportedFormatVersion(p.common.formatVersion)) {
    return Error{"signed.spec_version desteklenmiyor: " + p.common.formatVersion};
  }
  const std::string expires = r.stringField(p.signedPart, "expires", "signed.expires");
  if (r.error) return *r.error;
  const auto when = parseUtcTime(expires);
  if (!when) return Error{"signed.expires bir zaman değil: " + expires};
  p.common.expires = *when;

  // Made from the parsed value, not the file's bytes, so spacing and line breaks in the file do
  // not affect what the signatures are checked against.
  auto canonical = canonicalJson(*signedValue);
  if (!canonical) return canonical.error();
  p.envelope.canonicalSigned = std::move(*canonical);
  return p;
}

// The last step of each role parser: reports an error left by the role's own fields, or joins the
// common fields, the role and the envelope. It moves the envelope out of p, so p must not be used
// for it afterwards.
template <class Role>
Result<Metadata<Role>> finish(Reader& r, Parsed& p, Role role) {
  if (r.error) return *r.error;
  // Assigns only the Common base of the role; the fields the role adds keep what the parser read.
  static_cast<Common&>(role) = p.common;
  return Metadata<Role>{std::move(role), std::move(p.envelope)};
}

// Checks one key against the id it is listed under. A wrong id or a missing field refuses the
// whole file, but a key of a kind not used here is returned without key bytes, so a root may list
// such keys too.
Result<Key> parseKey(const std::string& keyid, const bj::value& v, Reader& r) {
  const std::string path = "signed.keys." + keyid;
  const bj::object* o = r.object(&v, path);
  Key key;
  key.keytype = r.stringField(o, "keytype", path + ".keytype");
  key.scheme = r.stringField(o, "scheme", path + ".scheme");
  const bj::object* keyval = r.objectField(o, "keyval", path + ".keyval");
  if (r.error) return *r.error;
  // A key's id is the SHA-256 of its canonical form, extra fields and all.
  auto canonical = canonicalJson(v);
  if (!canonical) return canonical.error();
  if (sha256Hex(*canonical) != keyid) return Error{path + ": anahtar kimliği anahtara uymuyor"};
  if (key.keytype == "ed25519" && key.scheme == "ed25519") {
    const bj::value* pub = Reader::optional(keyval, "public");
    if (pub != nullptr && pub->is_string()) {
      auto raw = fromHex(pub->get_string());
      // An Ed25519 public key is 32 bytes, 64 hex digits; with another length or bad hex the bytes
      // are left unset.
      if (raw && raw->size() == 32) key.ed25519 = std::move(*raw);
    }
  }
  return key;
}

}  // namespace

std::optional<UtcTime> parseUtcTime(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z') {
    return std::nullopt;
  }
  // Checks for digits first because from_chars alone would accept "-1" and would stop quietly at
  // the letter in "1x".
  auto number = [&](std::size_t at, std::size_t n, int& out) {
    const char* begin = t.data() + at;
    if (std::string_view(begin, n).find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    return std::from_chars(begin, begin + n, out).ec == std::errc{};
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // ok() knows the length of each month and leap years, so 30 February is refused. A leap second
  // written as 60 is refused too.
  if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // For "2030-01-02T03:04:05Z" this is the midnight that begins 2 January 2030 plus 3 hours, 4
  // minutes and 5 seconds.
  return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

std::string formatUtcTime(UtcTime t) {
  return isoUtc(t);
}

Result<Metadata<RootRole>> parseRoot(std::string_view bytes) {
  auto document = parseMetadataJson(bytes);
  if (!document) return document.error();
  Reader r;
  auto p = parseEnvelope(*document, kRootRole, r);
  if (!p) return p.error();
  RootRole root;
  // When the field is left out, the role keeps its default; a value that is not a boolean is
  // refused.
  if (const bj::value* consistent = Reader::optional(p->signedPart, "consistent_snapshot")) {
    if (!consistent->is_bool()) return Error{"signed.consistent_snapshot doğru/yanlış değil"};
    root.consistentSnapshot = consistent->get_bool();
  }
  const bj::object* keys = r.objectField(p->signedPart, "keys", "signed.keys");
  const bj::object* roles = r.objectField(p->signedPart, "roles", "signed.roles");
  // The loops below dereference both pointers, so a missing field has to end the parse here.
  if (r.error) return *r.error;
  for (const auto& member : *keys) {
    const std::string keyid(member.key());
    auto key = parseKey(keyid, member.value(), r);
    if (!key) return key.error();
    root.keys.emplace(keyid, std::move(*key));
  }
  for (const auto& member : *roles) {
    const std::string name(member.key());
    // Only the four known names pass, so together with the count of four after the loop each role
    // is present exactly once.
    if (name != kRootRole && name != kTimestampRole && name != kSnapshotRole &&
        name != kTargetsRole) {
      return Error{"signed.roles: bilinmeyen rol " + name};
    }
    const std::string path = "signed.roles." + name;
    const bj::object* o = r.object(&member.value(), path);
    RoleKeys role;
    // A threshold of 0 would let a role pass with no signature at all, so the least is 1.
    role.threshold = r.countField(o, "threshold", path + ".threshold", 1);
    const bj::value* keyids = r.required(o, "keyids", path + ".keyids");
    if (r.error) return *r.error;
    if (!keyids->is_array()) return Error{path + ".keyids bir liste değil"};
    std::set<std::string> seen;
    for (const auto& id : keyids->get_array()) {
      std::string keyid = r.string(&id, path + ".keyids[]");
      if (r.error) return *r.error;
      // A key listed twice is refused, so the list's length is the number of distinct key ids.
      if (!seen.insert(keyid).second) return Error{path + ".keyids: bir anahtar iki kez var"};
      role.keyids.push_back(std::move(keyid));
    }
    root.roles.emplace(name, std::move(role));
  }
  if (root.roles.size() != 4) return Error{"signed.roles dört rolün hepsini vermiyor"};
  return finish(r, *p, std::move(root));
}

Result<Metadata<TimestampRole>> parseTimestamp(std::string_view bytes) {
  auto document = parseMetadataJson(bytes);
  if (!document) return document.error();
  Reader r;
  auto p = parseEnvelope(*document, kTimestampRole, r);
  if (!p) return p.error();
  TimestampRole timestamp;
  const bj::object* meta = r.objectField(p->signedPart, "meta", "signed.meta");
  // If meta is missing, the null runs through required() and metaFile() unharmed and finish()
  // reports the error.
  timestamp.snapshot = r.metaFile(r.required(meta, "snapshot.json", "signed.meta.snapshot.json"),
                                  "signed.meta.snapshot.json");
  return finish(r, *p, std::move(timestamp));
}

Result<Metadata<SnapshotRole>> parseSnapshot(std::string_view bytes) {
  auto document = parseMetadataJson(bytes);
  if (!document) return document.error();
  Reader r;
  auto p = parseEnvelope(*document, kSnapshotRole, r);
  if (!p) return p.error();
  SnapshotRole snapshot;
  const bj::object* meta = r.objectField(p->signedPart, "meta", "signed.meta");
  // A missing meta has already been recorded, so the loop is only skipped and finish() returns the
  // error. The same goes for a bad entry inside it: the remaining entries are still read, but the
  // first error decides.
  if (meta != nullptr) {
    for (const auto& member : *meta) {
      const std::string name(member.key());
      snapshot.meta.emplace(name, r.metaFile(&member.value(), "signed.meta." + name));
    }
  }
  return finish(r, *p, std::move(snapshot));
}

Result<Metadata<TargetsRole>> parseTargets(std::string_view bytes) {
  auto document = parseMetadataJson(bytes);
  if (!document) return document.error();
  Reader r;
  auto p = parseEnvelope(*document, kTargetsRole, r);
  if (!p) return p.error();
  TargetsRole targets;
  const bj::object* files = r.objectField(p->signedPart, "targets", "signed.targets");
  // Skipped when the field is missing, as the recorded error then comes back from finish().
  if (files != nullptr) {
    for (const auto& member : *files) {
      const std::string name(member.key());
      const std::string path = "signed.targets." + name;
      const bj::object* o = r.object(&member.value(), path);
      TargetFile file;
      // Length and hashes are both compulsory here, unlike in a meta entry, since a download is
      // checked against them. A length of 0 is allowed.
      file.length = r.countField(o, "length", path + ".length", 0);
      file.hashes = r.hashes(r.required(o, "hashes", path + ".hashes"), path + ".hashes");
      // Copied, because the parsed document is local and goes away when this function returns.
      if (const bj::value* custom = Reader::optional(o, "custom")) file.custom = *custom;
      targets.targets.emplace(name, std::move(file));
    }
  }
  return finish(r, *p, std::move(targets));
}

}  // namespace dravok::update
