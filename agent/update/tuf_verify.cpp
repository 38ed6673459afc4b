/*
 * Decides whether parsed update metadata may be believed, one question per function, and keeps no
 * state between calls. The result of each check is empty when it passes and otherwise an error
 * whose kind separates bad signatures, expiry, rollback and mismatch. countSignatures does the
 * cryptographic work; checkSigned turns its count into a verdict, and checkNextRoot asks for that
 * verdict twice, once per root. The functions do not call one another to cover what they leave
 * out, so a caller has to combine signature, version, expiry and digest checks itself.
 */
#include "agent/update/tuf_verify.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "agent/update/crypto.h"

namespace dravok::update {

namespace {

UpdateError failure(UpdateError::Kind kind, std::string message) {
  return UpdateError{kind, std::move(message)};
}

std::string str(std::string_view s) {
  return std::string(s);
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// Starts from the key ids the root lists for the role, not from the signatures supplied, so an
// extra signature in the envelope cannot raise the count. An unknown role returns the defaults, 0
// valid against a threshold of 1, which met() reports as false.
SignatureCount countSignatures(const RootRole& root, std::string_view role,
                               const Envelope& envelope) {
  SignatureCount count;
  const auto given = root.roles.find(str(role));
  if (given == root.roles.end()) return count;
  count.threshold = given->second.threshold;
  std::set<std::string> signers;  // public keys, so that a key under two ids counts once
  for (const auto& keyid : given->second.keyids) {
    const auto key = root.keys.find(keyid);
    // The size test also guards first<32>() below, which requires a span of at least that many
    // bytes. Skipping the key rather than failing lets the remaining keys still reach the
    // threshold.
    if (key == root.keys.end() || key->second.ed25519.size() != 32) continue;
    const auto sig = std::find_if(envelope.signatures.begin(), envelope.signatures.end(),
                                  [&](const Signature& s) { return s.keyid == keyid; });
    if (sig == envelope.signatures.end()) continue;
    const auto raw = fromHex(sig->sig);
    // A signature must decode to exactly 64 bytes before first<64>() may be taken from it.
    if (!raw || raw->size() != 64) continue;
    if (verifyEd25519(bytesOf(key->second.ed25519).first<32>(), bytesOf(*raw).first<64>(),
                      envelope.canonicalSigned)) {
      // The set holds key bytes, not ids: if ids a and b both name one key and both signatures
      // verify, valid is 1, and a threshold of 2 is not met.
      signers.insert(key->second.ed25519);
    }
  }
  count.valid = signers.size();
  return count;
}

UpdateStatus checkSigned(const RootRole& root, std::string_view role, const Envelope& envelope,
                         std::string_view file) {
  const SignatureCount count = countSignatures(root, role, envelope);
  if (count.met()) return std::nullopt;
  return failure(UpdateError::Kind::signature,
                 str(file) + " yeterince imzalı değil: " + std::to_string(count.valid) +
                     " geçerli imza var, " + std::to_string(count.threshold) + " gerekiyor");
}

UpdateStatus checkNotExpired(const Common& signedPart, UtcTime now, std::string_view file) {
  // The comparison is strict: with an expiry of 12:00:00, a now of 11:59:59 passes and 12:00:00
  // fails.
  if (now < signedPart.expires) return std::nullopt;
  return failure(UpdateError::Kind::expired,
                 str(file) + " süresi " + formatUtcTime(signedPart.expires) + " tarihinde dolmuş");
}

UpdateStatus checkLengthAndHashes(std::string_view data, std::optional<std::uint64_t> length,
                                  const Hashes& hashes, std::string_view file) {
  // Length is compared first, so data of the wrong size is refused without computing a digest.
  // With no length and no hashes this function accepts whatever it is given, and the caller's
  // signature and version checks must carry the decision.
  if (length && data.size() != *length) {
    return failure(UpdateError::Kind::mismatch, str(file) + " " + std::to_string(data.size()) +
                                                    " bayt, imzalı bilgide " +
                                                    std::to_string(*length) + " bayt");
  }
  for (const auto& [algorithm, expected] : hashes) {
    const auto digest = digestHex(algorithm, data);
    if (!digest) {
      return failure(UpdateError::Kind::mismatch,
                     str(file) + " için bilinmeyen özet türü: " + algorithm);
    }
    // Digests are compared as text, so the expected hex must match digestHex's output character
    // for character. One mismatch fails the file even when another algorithm's digest agreed.
    if (*digest != expected) {
      return failure(UpdateError::Kind::mismatch,
                     str(file) + " " + algorithm + " özeti imzalı bilgiye uymuyor");
    }
  }
  return std::nullopt;
}

UpdateStatus checkNextRoot(const Metadata<RootRole>& trusted, const Metadata<RootRole>& next,
                           std::string_view file) {
  // The trusted root's keys are asked first, so nothing the new root says about itself, its
  // version included, is used until the old keys vouch for it.
  if (auto notSigned = checkSigned(trusted.role, kRootRole, next.envelope,
                                   str(file) + " (önceki root.json'ın anahtarlarıyla)")) {
    return notSigned;
  }
  // With version 4 trusted, only 5 passes: 4 or 3 is reported as rollback, 6 as mismatch, because
  // a skipped version would break the chain of signatures from one root to the next.
  if (next.role.version != trusted.role.version + 1) {
    return failure(next.role.version <= trusted.role.version ? UpdateError::Kind::rollback
                                                             : UpdateError::Kind::mismatch,
                   str(file) + " sürümü " + std::to_string(next.role.version) + ", beklenen " +
                       std::to_string(trusted.role.version + 1));
  }
  return checkSigned(next.role, kRootRole, next.envelope, str(file) + " (kendi anahtarlarıyla)");
}

UpdateStatus checkTimestampRollback(const TimestampRole& trusted, const TimestampRole& next) {
  if (next.version < trusted.version) {
    return failure(UpdateError::Kind::rollback,
                   "timestamp.json sürümü " + std::to_string(next.version) + ", güvenilen sürüm " +
                       std::to_string(trusted.version));
  }
  // Checked separately because a timestamp can rise from 7 to 8 and still name snapshot 4 where
  // the trusted one named 5.
  if (next.snapshot.version < trusted.snapshot.version) {
    return failure(UpdateError::Kind::rollback, "timestamp.json snapshot.json için " +
                                                    std::to_string(next.snapshot.version) +
                                                    ". sürümü veriyor, güvenilen sürüm " +
                                                    std::to_string(trusted.snapshot.version));
  }
  return std::nullopt;
}

UpdateStatus checkSnapshotRollback(const SnapshotRole& trusted, const SnapshotRole& next) {
  // The loop runs over the trusted list, so files that appear only in the new snapshot are
  // accepted; one that vanished counts as a rollback.
  for (const auto& [name, meta] : trusted.meta) {
    const auto now = next.meta.find(name);
    if (now == next.meta.end()) {
      return failure(UpdateError::Kind::rollback,
                     "snapshot.json artık " + name + " dosyasını listelemiyor");
    }
    if (now->second.version < meta.version) {
      return failure(UpdateError::Kind::rollback,
                     "snapshot.json " + name + " için " + std::to_string(now->second.version) +
                         ". sürümü veriyor, güvenilen sürüm " + std::to_string(meta.version));
    }
  }
  return std::nullopt;
}

UpdateStatus checkVersionMatches(const MetaFile& expected, const Common& signedPart,
                                 std::string_view file, std::string_view above) {
  // Equality is required in both directions: a newer file than the one listed is refused just as
  // an older one is.
  if (signedPart.version == expected.version) return std::nullopt;
  return failure(UpdateError::Kind::mismatch,
                 str(file) + " sürümü " + std::to_string(signedPart.version) + ", " + str(above) +
                     " " + std::to_string(expected.version) + ". sürümü veriyor");
}

bool sameRoleKeys(const RootRole& a, const RootRole& b, std::string_view role) {
  // Key ids are the digests of the keys themselves, so equal ids are equal keys.
  const auto x = a.roles.find(str(role));
  const auto y = b.roles.find(str(role));
  // A role absent from either root, or from both, counts as changed, which leads updateRoot to
  // drop the stored files.
  if (x == a.roles.end() || y == b.roles.end()) return false;
  // Sets make the order of the ids irrelevant, while a threshold that differs is enough on its own
  // to make the roles unequal.
  const std::set<std::string> idsA(x->second.keyids.begin(), x->second.keyids.end());
  const std::set<std::string> idsB(y->second.keyids.begin(), y->second.keyids.end());
  return x->second.threshold == y->second.threshold && idsA == idsB;
}

}  // namespace dravok::update
