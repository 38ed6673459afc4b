#include "agent/update/rollout.h"

#include <algorithm>

#include "agent/instance/version_compare.h"
#include "agent/update/crypto.h"

namespace dravok::update {

InstallId newInstallId() {
  InstallId id{};
  randomBytes(id);
  return id;
}

std::string installIdHex(const InstallId& id) {
  return toHex(id);
}

std::optional<InstallId> installIdFromHex(std::string_view hex) {
  const auto bytes = fromHex(hex);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  InstallId id{};
  std::copy(bytes->begin(), bytes->end(), id.begin());
  return id;
}

int rolloutBucket(const InstallId& id, std::string_view version) {
  std::string message(reinterpret_cast<const char*>(id.data()), id.size());
  message.append(version);
  const auto digest = sha256(message);
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n = (n << 8) | digest[static_cast<std::size_t>(i)];
  return static_cast<int>(n % 100);
}

bool inRollout(const InstallId& id, std::string_view version, int percent) {
  return rolloutBucket(id, version) < percent;
}

bool takesRelease(const Release& release, std::string_view runningVersion, const InstallId& id,
                  const std::vector<std::string>& badVersions) {
  if (instance::compareVersions(release.version, runningVersion) <= 0) return false;
  const bool bad = std::any_of(badVersions.begin(), badVersions.end(), [&](const std::string& v) {
    return instance::compareVersions(release.version, v) == 0;
  });
  return !bad && inRollout(id, release.version, release.percent);
}

}  // namespace dravok::update
