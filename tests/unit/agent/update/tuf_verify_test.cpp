/*
 * Puts the checks a downloaded file must pass under test: threshold signatures, length and
 * digests, and expiry. The signature test makes real libsodium keys, lists them in a root under
 * chosen ids and gives the same envelope to countSignatures and checkSigned, so that the count and
 * the verdict must agree. The other tests pass plain strings and times. An empty result from a
 * check means the input passed; otherwise it holds the error.
 */
#include "agent/update/tuf_verify.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "agent/update/crypto.h"

namespace dravok::update {
namespace {

// A signing key made here with libsodium, for thresholds the fixtures do not cover.
struct TestKey {
  // The arrays are declared further down, but members are initialised before this body runs, so
  // their zeroing cannot wipe the new pair.
  TestKey() { crypto_sign_keypair(pub.data(), secret.data()); }
  std::string sign(const std::string& message) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    // No length is asked for, since a detached signature is crypto_sign_BYTES (64) long. In hex
    // that makes 128 digits, the length the made-up signatures in the table use.
    crypto_sign_detached(sig.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret.data());
    return toHex(sig);
  }
  // Raw key bytes, while sign() gives hex: Key and Signature take these two different forms.
  std::string raw() const { return std::string(pub.begin(), pub.end()); }
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
};

const std::string kSigned = R"({"_type":"timestamp","version":2})";

TEST(TufVerify, CountsEachListedKeyOnceAndNothingElse) {
  const TestKey a, b, c, outsider;
  RootRole root;
  root.keys["id-a"] = Key{"ed25519", "ed25519", a.raw()};
  root.keys["id-b"] = Key{"ed25519", "ed25519", b.raw()};
  root.keys["id-a-again"] = Key{"ed25519", "ed25519", a.raw()};  // a under a second id
  root.keys["id-c-rsa"] = Key{"rsa", "rsassa-pss-sha256", ""};   // of a kind never counted
  root.keys["id-out"] = Key{"ed25519", "ed25519", outsider.raw()};
  // Two valid signatures are needed. "id-missing" is listed here but has no key in the root;
  // "id-out" has a key but is listed for snapshot alone, so neither can add to this role's count.
  root.roles["timestamp"] = RoleKeys{{"id-a", "id-b", "id-a-again", "id-c-rsa", "id-missing"}, 2};
  root.roles["snapshot"] = RoleKeys{{"id-out"}, 1};

  const std::string good = kSigned;
  std::string corrupted = a.sign(good);
  // Changes one digit to another hex digit, so the text still decodes at full length and only the
  // verification can refuse it.
  corrupted[0] = corrupted[0] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::vector<Signature> signatures;
    std::uint64_t valid;
  } cases[] = {
      {"none", {}, 0},
      {"one key", {{"id-a", a.sign(good)}}, 1},
      {"two keys", {{"id-a", a.sign(good)}, {"id-b", b.sign(good)}}, 2},
      {"one key under two ids", {{"id-a", a.sign(good)}, {"id-a-again", a.sign(good)}}, 1},
      {"a key of another role", {{"id-a", a.sign(good)}, {"id-out", outsider.sign(good)}}, 1},
      {"a key not listed anywhere", {{"id-missing", c.sign(good)}}, 0},
      {"a signature under the wrong id", {{"id-b", a.sign(good)}}, 0},
      {"a corrupted signature", {{"id-a", corrupted}, {"id-b", b.sign(good)}}, 1},
      {"over other bytes", {{"id-a", a.sign(good + " ")}}, 0},
      {"not hex", {{"id-a", std::string(128, 'z')}}, 0},
      {"too short", {{"id-a", a.sign(good).substr(2)}}, 0},
      {"by a key this client cannot use", {{"id-c-rsa", std::string(128, '0')}}, 0},
  };
  for (const auto& c : cases) {
    const auto count = countSignatures(root, "timestamp", Envelope{good, c.signatures});
    EXPECT_EQ(count.valid, c.valid) << c.what;
    EXPECT_EQ(count.threshold, 2u);
    EXPECT_EQ(count.met(), c.valid >= 2) << c.what;
    // One key under two ids counts 1 against a threshold of 2, so checkSigned must return an
    // error; with the keys a and b the count is 2 and it returns none.
    EXPECT_EQ(!checkSigned(root, "timestamp", Envelope{good, c.signatures}, "timestamp.json"),
              c.valid >= 2)
        << c.what;
  }
  // The root has no "targets" role, so even a's good signature counts for nothing.
  EXPECT_EQ(countSignatures(root, "targets", Envelope{good, {{"id-a", a.sign(good)}}}).valid, 0u);
}

TEST(TufVerify, LengthAndEveryDigestMustMatch) {
  const std::string data = "talvoren-nimbrel";
  const std::string sha256 = sha256Hex(data);
  const std::string sha512 = sha512Hex(data);
  std::string upper = sha256;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    const char* what;
    std::optional<std::uint64_t> length;
    // Each entry has to match. A correct sha256 does not make up for a wrong sha512 or for an
    // algorithm that is not computed here.
    Hashes hashes;
    bool ok;
  } cases[] = {
      {"length and sha256", data.size(), {{"sha256", sha256}}, true},
      {"no length given", std::nullopt, {{"sha256", sha256}}, true},
      {"sha256 and sha512", data.size(), {{"sha512", sha512}, {"sha256", sha256}}, true},
      {"nothing to check", std::nullopt, {}, true},
      {"a byte longer", data.size() - 1, {{"sha256", sha256}}, false},
      {"another digest", data.size(), {{"sha256", sha256Hex(data + "x")}}, false},
      {"one of two digests wrong", data.size(), {{"sha256", sha256}, {"sha512", sha256}}, false},
      {"upper-case hex, which python-tuf refuses too", data.size(), {{"sha256", upper}}, false},
      {"an algorithm not computed here", data.size(), {{"sha256", sha256}, {"md5", "00"}}, false},
  };
  for (const auto& c : cases) {
    const auto failed = checkLengthAndHashes(data, c.length, c.hashes, "snapshot.json");
    EXPECT_EQ(!failed, c.ok) << c.what;
    if (failed) {
      // A wrong length gives the same kind as a wrong digest: 15 declared for these 16 bytes is a
      // mismatch too.
      EXPECT_EQ(failed->kind, UpdateError::Kind::mismatch) << c.what;
    }
  }
}

TEST(TufVerify, MetadataExpiresAtItsSecond) {
  Common c;
  c.expires = *parseUtcTime("2030-01-08T00:00:00Z");
  // The last valid moment is one second before the expiry; at the expiry itself the metadata is
  // already refused.
  EXPECT_FALSE(checkNotExpired(c, *parseUtcTime("2030-01-07T23:59:59Z"), "timestamp.json"));
  const auto at = checkNotExpired(c, *parseUtcTime("2030-01-08T00:00:00Z"), "timestamp.json");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->kind, UpdateError::Kind::expired);
  EXPECT_NE(at->message.find("2030-01-08T00:00:00Z"), std::string::npos) << at->message;
}

}  // namespace
}  // namespace dravok::update
