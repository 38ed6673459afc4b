#pragma once
// Which installs take a release: a staged rollout that gives each install a fixed place among a
// hundred for each version, so a release at 10 % reaches the same tenth of the tills on every
// check, and raising the percent only adds tills.
//
// The place of an install for a version is its bucket, 0 to 99:
//   SHA-256(install_id ‖ version), its first 8 bytes read as a big-endian unsigned number, mod 100,
// where install_id ‖ version is the install id's 16 raw bytes followed by the version's UTF-8
// bytes. An install is in a rollout at percent p when its bucket is below p (so 0 takes none and
// 100 takes all). tools/publish_update.py computes the same buckets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/update/update_client.h"

namespace dravok::update {

// A random 128-bit value that names one install for good.
using InstallId = std::array<std::uint8_t, 16>;

InstallId newInstallId();
// 32 lowercase hex digits, and back (std::nullopt for anything else).
std::string installIdHex(const InstallId& id);
std::optional<InstallId> installIdFromHex(std::string_view hex);

int rolloutBucket(const InstallId& id, std::string_view version);
bool inRollout(const InstallId& id, std::string_view version, int percent);

// Whether this install takes the release: never one whose version is not newer than the running
// one, nor one whose version is among badVersions (compared as versions), else when the install
// is in its rollout.
bool takesRelease(const Release& release, std::string_view runningVersion, const InstallId& id,
                  const std::vector<std::string>& badVersions);

}  // namespace dravok::update
