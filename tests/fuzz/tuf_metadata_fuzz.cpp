// The metadata files of an update feed: the first byte picks the role (root, timestamp,
// snapshot, targets), the rest is the file. Whatever parses keeps the rules the client relies
// on, and its canonical form reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/update/built_in_root.h"
#include "agent/update/canonical_json.h"
#include "agent/update/tuf_metadata.h"
#include "agent/update/tuf_verify.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace dravok::update;

const RootRole& testRoot() {
  static const RootRole root = parseRoot(builtInRoot())->role;
  return root;
}

// The canonical bytes are a fixed point: read again, they give the very same bytes. (Control
// characters stand in them unescaped, which no JSON reader takes: such bytes are not read again.)
void canonicalIsStable(const std::string& canonical) {
  for (const char c : canonical) {
    if (static_cast<unsigned char>(c) < 0x20) return;
  }
  auto again = parseMetadataJson(canonical);
  FUZZ_CHECK(again);
  auto twice = canonicalJson(*again);
  FUZZ_CHECK(twice && *twice == canonical);
}

template <class Role>
void checkCommon(const Metadata<Role>& m, std::string_view role) {
  FUZZ_CHECK(m.role.version >= 1);
  FUZZ_CHECK(parseUtcTime(formatUtcTime(m.role.expires)) == m.role.expires);
  canonicalIsStable(m.envelope.canonicalSigned);
  const auto given = testRoot().roles.at(std::string(role));
  const SignatureCount count = countSignatures(testRoot(), role, m.envelope);
  FUZZ_CHECK(count.valid <= given.keyids.size() && count.threshold == given.threshold);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0:
      if (auto root = parseRoot(file)) {
        checkCommon(*root, kRootRole);
        FUZZ_CHECK(root->role.roles.size() == 4);
        for (const auto& [name, role] : root->role.roles) FUZZ_CHECK(role.threshold >= 1);
        for (const auto& [id, key] : root->role.keys) {
          FUZZ_CHECK(id.size() == 64 && (key.ed25519.empty() || key.ed25519.size() == 32));
        }
      }
      break;
    case 1:
      if (auto timestamp = parseTimestamp(file)) {
        checkCommon(*timestamp, kTimestampRole);
        FUZZ_CHECK(timestamp->role.snapshot.version >= 1);
      }
      break;
    case 2:
      if (auto snapshot = parseSnapshot(file)) {
        checkCommon(*snapshot, kSnapshotRole);
        for (const auto& [name, meta] : snapshot->role.meta) {
          FUZZ_CHECK(meta.version >= 1);
        }
      }
      break;
    case 3:
      if (auto targets = parseTargets(file)) {
        checkCommon(*targets, kTargetsRole);
        for (const auto& [name, target] : targets->role.targets) {
          FUZZ_CHECK(!target.hashes.empty());
        }
      }
      break;
    default:
      // Any JSON at all: what has a canonical form keeps it when read again.
      if (auto value = parseMetadataJson(file)) {
        if (auto canonical = canonicalJson(*value)) canonicalIsStable(*canonical);
      }
      break;
  }
  return 0;
}
