#pragma once
// The few primitives the update client needs, all from libsodium: SHA-256 and SHA-512 digests,
// Ed25519 verification and random bytes. Nothing here is written by hand.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dravok::update {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// Lowercase hex, as securesystemslib writes digests.
std::string sha256Hex(std::string_view bytes);
std::string sha512Hex(std::string_view bytes);
// The digest of an algorithm by the name TUF metadata gives it ("sha256", "sha512"), in lowercase
// hex; std::nullopt for any other algorithm.
std::optional<std::string> digestHex(std::string_view algorithm, std::string_view bytes);

// Whether signature is a valid Ed25519 signature of message by publicKey. False when libsodium
// could not be started.
bool verifyEd25519(std::span<const std::uint8_t, 32> publicKey,
                   std::span<const std::uint8_t, 64> signature, std::string_view message);

// Bytes from the system's random generator.
void randomBytes(std::span<std::uint8_t> out);

// Lowercase hex of bytes, and bytes of hex text (either case); std::nullopt for text that is not
// whole pairs of hex digits.
std::string toHex(std::span<const std::uint8_t> bytes);
std::optional<std::string> fromHex(std::string_view hex);

}  // namespace dravok::update
