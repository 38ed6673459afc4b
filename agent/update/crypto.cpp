/*
 * Puts libsodium's hashes, signature check and random generator, and Boost's hex conversion,
 * behind standard types. verifyEd25519 and randomBytes first start the library through
 * sodiumReady; the hash functions do not need that.
 */
#include "agent/update/crypto.h"

#include <sodium.h>

#include <boost/algorithm/hex.hpp>
#include <iterator>

namespace dravok::update {

namespace {

// sodium_init picks the implementations once; it is safe to call from several threads.
bool sodiumReady() {
  // sodium_init returns 0 at the first start, 1 if already started and -1 on failure. The static
  // keeps the result, a failure too, until the process ends.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256(digest.data(), bytesOf(bytes), bytes.size());
  return digest;
}

std::string sha256Hex(std::string_view bytes) {
  return toHex(sha256(bytes));
}

std::string sha512Hex(std::string_view bytes) {
  std::array<std::uint8_t, crypto_hash_sha512_BYTES> digest{};
  crypto_hash_sha512(digest.data(), bytesOf(bytes), bytes.size());
  return toHex(digest);
}

// Names must match exactly: "SHA256" gives std::nullopt, which a caller can tell from a digest
// that differs.
std::optional<std::string> digestHex(std::string_view algorithm, std::string_view bytes) {
  if (algorithm == "sha256") return sha256Hex(bytes);
  if (algorithm == "sha512") return sha512Hex(bytes);
  return std::nullopt;
}

bool verifyEd25519(std::span<const std::uint8_t, 32> publicKey,
                   std::span<const std::uint8_t, 64> signature, std::string_view message) {
  if (!sodiumReady()) return false;
  // Zero means a valid signature. The fixed-size spans guarantee the 32 and 64 bytes that
  // libsodium reads without being given a length.
  return crypto_sign_verify_detached(signature.data(), bytesOf(message), message.size(),
                                     publicKey.data()) == 0;
}

void randomBytes(std::span<std::uint8_t> out) {
  (void)sodiumReady();
  randombytes_buf(out.data(), out.size());
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  boost::algorithm::hex_lower(bytes.begin(), bytes.end(), std::back_inserter(hex));
  return hex;
}

std::optional<std::string> fromHex(std::string_view hex) {
  // unhex throws on a character that is no hex digit and on an odd count.
  try {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    boost::algorithm::unhex(hex.begin(), hex.end(), std::back_inserter(bytes));
    return bytes;
  } catch (const boost::algorithm::hex_decode_error&) {
    // Catches the base of both errors, so "zz" and "abc" end here; empty text gives an empty
    // string.
    return std::nullopt;
  }
}

}  // namespace dravok::update
