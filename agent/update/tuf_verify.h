#pragma once
// The checks of the client workflow on parsed metadata, each pure: signature thresholds over the
// canonical signed bytes, expiry against a given time, versions against trusted ones, and each
// file against what the metadata above it says. Each returns the error it finds, or none; file
// names a file in the messages ("timestamp.json").

#include <cstdint>
#include <optional>
#include <string_view>

#include "agent/update/tuf_metadata.h"
#include "agent/update/update_error.h"

namespace dravok::update {

struct SignatureCount {
  std::uint64_t valid = 0;  // distinct keys of the role whose signature verifies
  std::uint64_t threshold = 1;
  bool met() const { return valid >= threshold; }
};

// Counts the keys that root gives role (by id, each key once however many ids name it) whose
// signature in envelope verifies over its canonical signed bytes. Signatures by keys the role is
// not given, by keys of a kind other than ed25519, and unreadable ones count for nothing.
SignatureCount countSignatures(const RootRole& root, std::string_view role,
                               const Envelope& envelope);

// Signed by the threshold of role's keys in root.
UpdateStatus checkSigned(const RootRole& root, std::string_view role, const Envelope& envelope,
                         std::string_view file);

// Metadata expires at its time: from that second on it is refused.
UpdateStatus checkNotExpired(const Common& signedPart, UtcTime now, std::string_view file);

// data is as long as length says (when given) and has every digest of hashes; a digest of an
// algorithm this client cannot compute is a mismatch, as in python-tuf.
UpdateStatus checkLengthAndHashes(std::string_view data, std::optional<std::uint64_t> length,
                                  const Hashes& hashes, std::string_view file);

// The next root in a rotation: version trusted + 1, signed by the threshold of the trusted root's
// root keys and by the threshold of its own. Its expiry is not looked at (only the last root's).
UpdateStatus checkNextRoot(const Metadata<RootRole>& trusted, const Metadata<RootRole>& next,
                           std::string_view file);

// A new timestamp against the trusted one: neither its version nor the snapshot version it names
// may go down. (An equal version is no error: the trusted one stays.)
UpdateStatus checkTimestampRollback(const TimestampRole& trusted, const TimestampRole& next);

// A new snapshot against the trusted one: every file the trusted one lists is still listed, at
// a version no lower.
UpdateStatus checkSnapshotRollback(const SnapshotRole& trusted, const SnapshotRole& next);

// The version that the metadata above gives a file (the timestamp's for the snapshot, the
// snapshot's for the targets) is the version the file carries.
UpdateStatus checkVersionMatches(const MetaFile& expected, const Common& signedPart,
                                 std::string_view file, std::string_view above);

// Whether role has the same keys and threshold in both roots; a change of the timestamp or
// snapshot keys makes their trusted files worthless.
bool sameRoleKeys(const RootRole& a, const RootRole& b, std::string_view role);

}  // namespace dravok::update
