#pragma once
// The four top-level TUF roles read into plain records, from the bytes of a metadata file as
// python-tuf's Metadata API writes them. Parsing checks the form only (fields, types, the key
// ids); signatures, versions and expiry are checked by tuf_verify.h.

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace dravok::update {

using UtcTime = std::chrono::sys_seconds;

// Algorithm name ("sha256") and hex digest, in the order the metadata lists them: the first one
// names a target's file when the feed uses consistent snapshots.
using Hashes = std::vector<std::pair<std::string, std::string>>;

struct Signature {
  std::string keyid;
  std::string sig;  // hex, as written
};

// What a role's signatures cover: the canonical bytes of its "signed" object.
struct Envelope {
  std::string canonicalSigned;
  std::vector<Signature> signatures;  // no key id twice
};

// The fields every role's "signed" object has.
struct Common {
  std::uint64_t version = 0;  // 1 or more
  std::string formatVersion;  // "spec_version": "1.x" or "1.x.y"
  UtcTime expires{};
};

struct Key {
  std::string keytype;
  std::string scheme;
  // The 32 raw bytes of an ed25519/ed25519 key; empty for a key of another kind, which can
  // never count towards a threshold here.
  std::string ed25519;
};

struct RoleKeys {
  std::vector<std::string> keyids;  // none twice
  std::uint64_t threshold = 1;      // 1 or more
};

struct RootRole : Common {
  std::map<std::string, Key> keys;        // by key id, each the SHA-256 of its key's canonical form
  std::map<std::string, RoleKeys> roles;  // exactly root, timestamp, snapshot and targets
  bool consistentSnapshot = false;        // left out: false, as python-tuf reads it
};

struct MetaFile {
  std::uint64_t version = 0;
  std::optional<std::uint64_t> length;
  Hashes hashes;  // empty when the metadata gives none
};

struct TimestampRole : Common {
  MetaFile snapshot;  // meta["snapshot.json"]
};

struct SnapshotRole : Common {
  std::map<std::string, MetaFile> meta;  // by file name, "targets.json" among them
};

struct TargetFile {
  std::uint64_t length = 0;
  Hashes hashes;              // at least one
  boost::json::value custom;  // null when left out
};

struct TargetsRole : Common {
  std::map<std::string, TargetFile> targets;  // by target path; delegations are not read
};

template <class Role>
struct Metadata {
  Role role;
  Envelope envelope;
};

// Role names as the metadata spells them.
inline constexpr std::string_view kRootRole = "root";
inline constexpr std::string_view kTimestampRole = "timestamp";
inline constexpr std::string_view kSnapshotRole = "snapshot";
inline constexpr std::string_view kTargetsRole = "targets";

// Each reads one whole metadata file of its role; the error names the field at fault.
Result<Metadata<RootRole>> parseRoot(std::string_view bytes);
Result<Metadata<TimestampRole>> parseTimestamp(std::string_view bytes);
Result<Metadata<SnapshotRole>> parseSnapshot(std::string_view bytes);
Result<Metadata<TargetsRole>> parseTargets(std::string_view bytes);

// "2030-01-01T00:00:00Z", the only form TUF metadata writes a time in.
std::optional<UtcTime> parseUtcTime(std::string_view text);
std::string formatUtcTime(UtcTime t);

}  // namespace dravok::update
